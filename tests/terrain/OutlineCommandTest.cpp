// The outline commands driven as the user drives them: the settings pair, the graphic input,
// the keep-or-substitute question, the fills read back from the host, undo, and the host
// refusing the input, the fill and its link record.
#include "Outline.h"

#include "AddonSession.h"
#include "ElementFixtures.h"
#include "Main.h"
#include "ScriptInput.h"
#include "ScriptedUser.h"
#include "Utils.h"
#include "QM_Geometry.h"
#include "QmText.h"

#include "API/HostErrors.h"
#include "DialogModel.h"
#include "Project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using kvhost::Inputs;
using kvtest::ScriptedUser;
using Pts = std::vector<API_Coord>;

// Layout ids and item numbers by which the scripted user addresses the settings. The two layouts
// number their items separately: the width is item 12 in the compact one and 11 in the extended
// one, so the constants cannot be swapped.
constexpr short kCompact = 32546;
constexpr short kExtended = 32502;
constexpr short kCompactWidth = 12;
constexpr short kCompactAngle = 14;
constexpr short kCompactName = 24;
constexpr short kExtendedWidth = 11;
constexpr short kExtendedAngle = 13;
constexpr short kRadioRectangle = 8;
constexpr short kCompactSwitch = 25;
constexpr short kExtendedSwitch = 34;
constexpr short kKeep = 1;
constexpr short kSubstitute = 2;

// KV_TEST_VARIANT has to be defined by the build as a string. It is compared at run time, so the
// test that depends on it is still compiled and reports itself as skipped.
const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

API_Guid SurveyPoint(double x, double y)
{
    const API_Guid g = kvtest::MakeHotspot(x, y);
    API_Elem_Head head{};
    head.guid = g;
    head.typeID = API_HotspotID;
    // LinkEntity answers with a bool while InCommand wants an error code, hence the conversion.
    // The link record is what makes the hotspot a survey point; each one gets number 1, as these
    // tests compare positions only.
    EXPECT_EQ(NoError, kvtest::InCommand([&] {
        UserData link;
        link.number = 1;
        return link.LinkEntity(Entity_Point, head) ? NoError : APIERR_GENERAL;
    }));
    return g;
}

// The corners of the 10 by 10 square and a point 1.9 below the middle of its bottom side.
void SquarePoints()
{
    // The fifth point is chosen against the band: a width of 4 reaches 2 below the bottom side and
    // takes it in, while a width of 2 would reach only 1.
    for (API_Coord p : Pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, -1.9}})
        SurveyPoint(p.x, p.y);
}

// Lists only the fills that carry an outline record, so a plain fill made by UserFill is not among
// them.
std::vector<API_Elem_Head> Outlines()
{
    QM_List<API_Elem_Head> heads;
    EXPECT_TRUE(gMain.GetEntities(Entity_Outline, API_HatchID, true, heads));
    return std::vector<API_Elem_Head>(*heads.handle, *heads.handle + heads.count);
}

// Counts every fill, with or without a record, which also reveals a fill left behind by a command
// that failed.
std::size_t Fills()
{
    GS::Array<API_Guid> all;
    EXPECT_EQ(NoError, ACAPI_Element_GetElemList(API_HatchID, &all));
    return all.GetSize();
}

// The fill's contour, without its closing vertex.
Pts Contour(API_Elem_Head head)
{
    QM_List<API_Coord> cos;
    EXPECT_TRUE(CosFromHatch(head, cos));
    Pts v(*cos.handle, *cos.handle + cos.count);
    // An unreadable contour has already been reported by the EXPECT above, which does not stop the
    // test, and pop_back on an empty vector is undefined.
    if (!v.empty())
        v.pop_back();
    return v;
}

// Position in the list does not matter, so a test can name a vertex without knowing where the
// contour starts. Coordinates match within 1e-7.
bool HasVertex(Pts const& v, API_Coord p)
{
    return std::any_of(v.begin(), v.end(),
                       [&](API_Coord q) { return std::fabs(q.x - p.x) < 1e-7 && std::fabs(q.y - p.y) < 1e-7; });
}

// A plain fill of the user's, not an outline.
API_Elem_Head UserFill(Pts const& v)
{
    QM_List<API_Coord> cos;
    for (API_Coord p : v)
        cos.AddData(p, -1);
    // The contour must be closed by repeating its first vertex, so v must not be empty.
    cos.AddData(v.front(), -1);
    HatchData settings;
    settings.layer = 1;
    // These pens differ from the contour pen 13 that a drawn outline gets, so a test can tell
    // whose settings a new outline took.
    settings.contourPen = 3;
    settings.fillPen = 4;
    settings.fillPattern = 2;
    settings.lineType = 1;
    API_Element fill{};
    EXPECT_EQ(NoError, kvtest::InCommand([&] { return CreateHatchSimple(cos, settings, fill) ? NoError : APIERR_GENERAL; }));
    return fill.header;
}

class OutlineCommand : public testing::Test {
protected:
    kvtest::AddonSession session;
    ScriptedUser user;

    void SetUp() override
    {
        // gMain outlives a single test and confirmed settings become its defaults. Without this
        // reset a name or width typed in one test would be offered in the next.
        OutlineCls fresh;
        gMain.outlineData = fresh.data;
    }

    // The compact layout confirmed, with a width and angle typed when given.
    void Settings(std::string width = {}, std::string angle = {}, bool rectangle = false)
    {
        // Only queues the answers, so it has to run before the command that opens the dialog. An
        // empty string leaves the field at the value the dialog offers.
        kvhost::DialogSteps& d = user->Dialog(kCompact);
        if (rectangle)
            d.ChooseRadio(kRadioRectangle);
        if (!width.empty())
            d.Type(kCompactWidth, width);
        if (!angle.empty())
            d.Type(kCompactAngle, angle);
        d.OK();
    }

    // A polygon drawn from the first node through the others.
    void Draw(Pts const& nodes, kvhost::PickOptions options = {})
    {
        // The command asks for the first node as a point and for the others as one polygon, so the
        // input is queued in two parts in that order. At least one node is needed.
        Inputs().Point({nodes[0].x, nodes[0].y, 0});
        std::vector<API_Coord3D> rest;
        for (std::size_t i = 1; i < nodes.size(); ++i)
            rest.push_back({nodes[i].x, nodes[i].y, 0});
        Inputs().Polygon(rest, std::move(options));
    }

    // An outline on the square, drawn with a width of 4.
    API_Elem_Head MakeSquareOutline()
    {
        // Expects SquarePoints to have run and no outline to exist yet, because a second outline
        // would bring up the question whether to keep the old one, and no answer is queued here.
        Settings("4");
        Draw({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
        OutlineCls tool;
        EXPECT_EQ(tool.InputCreate(), Err_None);
        std::vector<API_Elem_Head> o = Outlines();
        EXPECT_EQ(o.size(), 1u);
        // EXPECT_EQ lets the helper run on, so an empty list must not reach front().
        return o.empty() ? API_Elem_Head{} : o.front();
    }
};

TEST_F(OutlineCommand, DrawingMakesAnOutlineThroughTheBandPoints)
{
    SquarePoints();
    SurveyPoint(5, -2.1);  // beyond the band's half width of 2
    Settings("4", "90");
    Draw({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    OutlineCls tool;
    ASSERT_EQ(tool.InputCreate(), Err_None);
    // The dialog takes the full width in drawing units and the angle in degrees; the tool holds
    // half the width and the angle in radians.
    EXPECT_DOUBLE_EQ(tool.width, 2);
    EXPECT_NEAR(tool.sashAngle, kQM_Pi / 2, 1e-12);
    std::vector<API_Elem_Head> o = Outlines();
    ASSERT_EQ(o.size(), 1u);
    const Pts v = Contour(o[0]);
    // The four corners and the point at (5, -1.9), which lies 1.9 from the bottom side and so
    // within the half width of 2.
    EXPECT_EQ(v.size(), 5u);
    for (API_Coord p : Pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, -1.9}})
        EXPECT_TRUE(HasVertex(v, p)) << p.x << ", " << p.y;
    EXPECT_FALSE(HasVertex(v, {5, -2.1}));
    // The confirmed settings are the new defaults; the fill is selected, on the current story.
    EXPECT_EQ(kvhost::SelectedGuids(), std::vector<API_Guid>{o[0].guid});
    API_Element e{};
    e.header.guid = o[0].guid;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
    EXPECT_EQ(e.header.floorInd, 0);
    EXPECT_EQ(e.hatch().contPen, 13);
    EXPECT_EQ(e.hatch().fillInd, 65);
}

TEST_F(OutlineCommand, ACounterClockwisePolygonIsTurnedClockwise)
{
    SquarePoints();
    Settings("4");
    // The same square as elsewhere, run the other way round. That the outline still picks up the
    // point below the bottom side shows that the band was built correctly on the turned list.
    Draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    OutlineCls tool;
    ASSERT_EQ(tool.InputCreate(), Err_None);
    ASSERT_EQ(Outlines().size(), 1u);
    EXPECT_TRUE(HasVertex(Contour(Outlines()[0]), {5, -1.9}));
}

TEST_F(OutlineCommand, UnsuitablePolygonsGive15AndMakeNothing)
{
    // Survey points stand on the square's corners, so a refusal comes from the polygon's shape and
    // not from a lack of points.
    SquarePoints();
    const std::vector<Pts> polygons = {
        {{0, 0}, {10, 10}, {10, 0}, {0, 10}},  // the last edge crosses the first
        {{0, 0}, {0, 10}, {10, 10}, {0, 10}},  // a repeated vertex
        {{0, 0}, {0, 10}, {10, 10}, {5, 10}},  // the last vertex touches an earlier edge
    };
    for (Pts const& p : polygons) {
        // Each round uses up its dialog answer and its input, so both are queued anew. As no round
        // makes an outline, the question about an existing one never comes up.
        Settings();
        Draw(p);
        OutlineCls tool;
        EXPECT_EQ(tool.InputCreate(), Err_PolygonUnsuitable);
        EXPECT_EQ(Fills(), 0u);
    }
}

// The host's polygon input never returns fewer than three nodes; the checks refuse such a list
// all the same, before the band would read past it.
TEST(InputIsRight, FewerThanThreeDistinctVerticesAreRefused)
{
    // The lists are closed, so the last one has three entries but only two distinct vertices.
    for (Pts const& v : {Pts{}, Pts{{1, 1}}, Pts{{1, 1}, {1, 1}}, Pts{{0, 0}, {5, 0}, {0, 0}}}) {
        OutlineCls tool;
        for (API_Coord p : v)
            tool.vertices.AddData(p, -1);
        EXPECT_FALSE(tool.InputIsRight()) << v.size();
    }
    // InputIsRight also changes the list: this triangle is counter-clockwise, and turning it makes
    // (0, 5) the second vertex in place of (5, 0).
    OutlineCls triangle;
    for (API_Coord p : Pts{{0, 0}, {5, 0}, {0, 5}, {0, 0}})
        triangle.vertices.AddData(p, -1);
    EXPECT_TRUE(triangle.InputIsRight());
    // turned clockwise
    EXPECT_EQ((*triangle.vertices.handle)[1].x, 0);
    EXPECT_EQ((*triangle.vertices.handle)[1].y, 5);
}

TEST_F(OutlineCommand, RectangleAroundOnePointEndsSilently)
{
    SquarePoints();
    Settings({}, {}, true);
    // The rectangle from (-1, -1) to (1, 1) holds only the point at (0, 0). That is no basis for
    // an outline, yet the command ends with Err_None instead of an error.
    Inputs().Point({-1, -1, 0});
    Inputs().Polygon({{1, 1, 0}});
    OutlineCls tool;
    EXPECT_EQ(tool.InputCreate(), Err_None);
    EXPECT_EQ(Fills(), 0u);
}

TEST_F(OutlineCommand, RectangleAroundSeveralPointsGoesThroughSurveyPointsOnly)
{
    SquarePoints();
    SurveyPoint(30, 30);  // outside the rectangle
    Settings("2", {}, true);
    // The opposite corner is (11, 11), so all five points of SquarePoints are inside, including
    // the one at y = -1.9.
    Inputs().Point({-1, -3, 0});
    Inputs().Polygon({{11, 11, 0}});
    OutlineCls tool;
    ASSERT_EQ(tool.InputCreate(), Err_None);
    ASSERT_EQ(Outlines().size(), 1u);
    const Pts v = Contour(Outlines()[0]);
    // An empty contour would let the loop below pass without checking anything.
    ASSERT_FALSE(v.empty());
    // Tests one direction only: each vertex must be one of the points, but a point may be absent
    // from the contour.
    for (API_Coord p : v)
        EXPECT_TRUE(HasVertex(Pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, -1.9}}, p)) << p.x << ", " << p.y;
}

TEST_F(OutlineCommand, DrawingKeepStoresTheSettingsOnly)
{
    SquarePoints();
    const API_Elem_Head old = MakeSquareOutline();
    // No drawing is queued, because the question comes after the settings and before the graphic
    // input, and keeping the outline ends the command there. The name typed still becomes the
    // default.
    user->Dialog(kCompact).Type(kCompactName, "KEPT").OK();
    user->Alert(kKeep, "keep it or substitute");
    OutlineCls tool;
    EXPECT_EQ(tool.InputCreate(), Err_None);
    ASSERT_EQ(Outlines().size(), 1u);
    EXPECT_EQ(Outlines()[0].guid, old.guid);
    EXPECT_EQ(kvtest::Utf8(gMain.outlineData.name), "KEPT");
}

TEST_F(OutlineCommand, DrawingSubstituteReplacesTheOutlineInOneUndoStep)
{
    SquarePoints();
    const API_Elem_Head old = MakeSquareOutline();
    Settings("4");
    user->Alert(kSubstitute);
    Draw({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    OutlineCls tool;
    ASSERT_EQ(tool.InputCreate(), Err_None);
    std::vector<API_Elem_Head> o = Outlines();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_NE(o[0].guid, old.guid);
    // A single undo must both remove the new outline and bring back the old one, which holds only
    // if creation and deletion share one undo step.
    ASSERT_TRUE(kvhost::Undo());
    o = Outlines();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].guid, old.guid);
}

TEST_F(OutlineCommand, TransformKeepDeletesTheSelectedFill)
{
    SquarePoints();
    const API_Elem_Head old = MakeSquareOutline();
    // Taken after MakeSquareOutline, whose confirmed settings have themselves become the defaults.
    const OutlineData defaults = gMain.outlineData;
    const API_Elem_Head fill = UserFill({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    user->Dialog(kCompact).Type(kCompactName, "FROM FILL").OK();
    user->Alert(kKeep);
    OutlineCls tool;
    EXPECT_EQ(tool.TransformCreate(const_cast<API_Elem_Head&>(fill)), Err_None);
    EXPECT_EQ(Fills(), 1u);
    ASSERT_EQ(Outlines().size(), 1u);
    EXPECT_EQ(Outlines()[0].guid, old.guid);
    // Unlike keeping the outline when drawing, keeping it here discards the settings: the name
    // typed in the dialog does not become the default.
    EXPECT_EQ(kvtest::Utf8(gMain.outlineData.name), kvtest::Utf8(defaults.name));
}

TEST_F(OutlineCommand, TransformSubstituteTakesTheFillsSettings)
{
    SquarePoints();
    const API_Elem_Head old = MakeSquareOutline();
    API_Elem_Head fill = UserFill({{0, 0}, {10, 0}, {10, 10}, {0, 10}});  // counter-clockwise
    // The type cannot be chosen, the corridor can.
    user->Dialog(kCompact).ExpectEnabled(7, false).ExpectEnabled(kCompactWidth, true).Type(kCompactWidth, "4").OK();
    user->Alert(kSubstitute);
    OutlineCls tool;
    // No input is queued, since the fill's own contour serves as the polygon.
    ASSERT_EQ(tool.TransformCreate(fill), Err_None);
    std::vector<API_Elem_Head> o = Outlines();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_NE(o[0].guid, old.guid);
    EXPECT_EQ(Fills(), 1u);  // the user's fill and the old outline are gone
    API_Element e{};
    e.header.guid = o[0].guid;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
    EXPECT_EQ(e.hatch().contPen, 3);
    EXPECT_EQ(e.hatch().fillPen, 4);
    EXPECT_TRUE(HasVertex(Contour(o[0]), {5, -1.9}));
}

TEST_F(OutlineCommand, EditingKeepsTheVerticesOnSurveyPoints)
{
    SquarePoints();
    API_Elem_Head old = MakeSquareOutline();
    // Editing: the type and the corridor are locked.
    user->Dialog(kCompact).ExpectEnabled(7, false).ExpectEnabled(kCompactWidth, false).ExpectEnabled(kCompactAngle, false).Type(kCompactName, "EDITED").OK();
    OutlineCls tool;
    ASSERT_EQ(tool.Edit(old), Err_None);
    std::vector<API_Elem_Head> o = Outlines();
    ASSERT_EQ(o.size(), 1u);
    // Editing makes a new element rather than changing the old one, so a guid held from before is
    // no longer valid afterwards.
    EXPECT_NE(o[0].guid, old.guid);
    EXPECT_EQ(Contour(o[0]).size(), 5u);
    API_Element e{};
    e.header.guid = o[0].guid;
    ASSERT_EQ(NoError, ACAPI_Element_Get(&e));
    EXPECT_EQ(kvtest::Utf8(QM_Element::GetInfoString(e)), std::string("EDITED"));
}

TEST_F(OutlineCommand, EditingDownToThreePointsDeletesWith16)
{
    for (API_Coord p : Pts{{0, 0}, {0, 10}, {10, 10}})
        SurveyPoint(p.x, p.y);
    // An outline whose fourth vertex stands on no survey point.
    QM_List<API_Coord> cos;
    for (API_Coord p : Pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}})
        cos.AddData(p, -1);
    OutlineCls maker;
    // The contour is handed to Create directly, because a drawn outline goes through survey points
    // only and could not have a vertex at (10, 0) here.
    maker.outline = cos;
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return maker.Create() == Err_None ? NoError : APIERR_GENERAL; }));
    std::vector<API_Elem_Head> o = Outlines();
    ASSERT_EQ(o.size(), 1u);
    user->Dialog(kCompact).OK();
    OutlineCls tool;
    // The vertex at (10, 0) stands on no survey point and falls away, which leaves three. The
    // edited outline is deleted along with the error, whereas a drawing with too few band points
    // leaves the old one.
    EXPECT_EQ(tool.Edit(o[0]), Err_OutlineTooFewNodes);
    EXPECT_EQ(Fills(), 0u);
}

TEST_F(OutlineCommand, TheExtendedLayoutCarriesWidthAndAngle)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows variant shows the compact layout only";
    SquarePoints();
    // Each Switch closes one layout and opens the next, so the three dialogs are queued in the
    // order they appear. A value typed in one has to turn up in the other.
    user->Dialog(kCompact).Type(kCompactWidth, "4").Switch(kCompactSwitch);
    user->Dialog(kExtended).ExpectReal(kExtendedWidth, 4).Type(kExtendedAngle, "90").Switch(kExtendedSwitch);
    user->Dialog(kCompact).ExpectReal(kCompactWidth, 4).ExpectReal(kCompactAngle, 90, 1e-9).OK();
    Draw({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    OutlineCls tool;
    ASSERT_EQ(tool.InputCreate(), Err_None);
    EXPECT_DOUBLE_EQ(tool.width, 2);
    EXPECT_NEAR(tool.sashAngle, kQM_Pi / 2, 1e-12);
}

TEST_F(OutlineCommand, TheDialogShowsTheDefaultWidth)
{
    // No survey points: 2.0; otherwise a twenty-fifth of their diagonal, whatever the story.
    user->Dialog(kCompact).ExpectReal(kCompactWidth, 2.0).ExpectReal(kCompactAngle, 30, 1e-9).Cancel();
    // Cancelling the settings counts as a normal end, not as an error.
    OutlineCls none;
    EXPECT_EQ(none.InputCreate(), Err_None);
    SurveyPoint(0, 0);
    // The diagonal from (0, 0) to (30, 40) is 50, and 50 / 25 gives 2.0.
    SurveyPoint(30, 40);
    user->Dialog(kCompact).ExpectReal(kCompactWidth, 2.0).Cancel();
    OutlineCls some;
    EXPECT_EQ(some.InputCreate(), Err_None);
    EXPECT_EQ(Fills(), 0u);
}

TEST_F(OutlineCommand, APreviewCutsASharpRightTurnWhileTheOutlineMitres)
{
    for (API_Coord p : Pts{{0, 0}, {0, 10}, {2, 0}})
        SurveyPoint(p.x, p.y);
    Settings("2");
    // North, then sharply back south-east: a right turn of about 11 degrees at (0, 10).
    Draw({{0, 0}, {0, 10}, {2, 0}});
    // Emptied before the command runs, so the log holds only this command's requests; the polygon
    // is the last of them.
    kvhost::ClearInputLog();
    OutlineCls tool;
    ASSERT_EQ(tool.InputCreate(), Err_None);
    ASSERT_EQ(Outlines().size(), 1u);
    kvhost::InputRecord const& poly = kvhost::InputLog().back();
    ASSERT_EQ(poly.request.kind, kvhost::InputKind::Poly);
    // The preview is redrawn as the cursor moves, so the call wanted is the one with the cursor on
    // the last node, (2, 0).
    auto atCorner = std::find_if(poly.calls.begin(), poly.calls.end(), [](kvhost::RubberCall const& c) {
        return std::fabs(c.cursor.x - 2) < 1e-9 && std::fabs(c.cursor.y) < 1e-9;
    });
    ASSERT_NE(atCorner, poly.calls.end());
    // Each side: start, two cut points, end; three rubber lines, the right side first.
    ASSERT_EQ(atCorner->lines.size(), 6u);
    EXPECT_NEAR(atCorner->lines[0].c1.x, 1, 1e-9);   // right of the first segment
    EXPECT_NEAR(atCorner->lines[3].c1.x, -1, 1e-9);  // left of it
    const API_Coord3D cut = atCorner->lines[3].c2;   // the left side's first cut point
    EXPECT_LT(std::hypot(cut.x, cut.y - 10), 3);
    // The band of the outline mitres the same corner, far beyond it.
    const API_Coord mitre = (*tool.paralLeft.handle)[1];
    // The sides meet at about 11.3 degrees, so with a half width of 1 the mitre lies 1 / sin(5.65
    // degrees), about 10.2, from the corner.
    EXPECT_GT(std::hypot(mitre.x, mitre.y - 10), 9);
}

// --- The host refusing -----------------------------------------------------------------------

struct Refusal {
    const char* name;
    // Name of the host function made to fail with the code below; expected is what InputCreate
    // then returns.
    const char* service;
    GSErrCode code;
    CodeErrs expected;
};

class Refused : public OutlineCommand, public testing::WithParamInterface<Refusal> {};

TEST_P(Refused, TheInput)
{
    SquarePoints();
    Settings();
    Refusal const& r = GetParam();
    // The polygon is asked for only after the first node has been given, so that node must be
    // queued for the failure to be reached. In the other cases the request for the node itself
    // fails.
    if (std::string(r.service) == "ACAPI_Interface_GetPoly")
        Inputs().Point({0, 0, 0});
    session.FailNext(r.service, r.code);
    OutlineCls tool;
    EXPECT_EQ(tool.InputCreate(), r.expected);
    EXPECT_EQ(Fills(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    testing::Values(Refusal{"PolygonPointOfView", "ACAPI_Interface_GetPoly", GSErrCode(0x8106006E), Err_PointOfView},
                    Refusal{"PolygonOther", "ACAPI_Interface_GetPoly", APIERR_GENERAL, Err_SpecifyPolygon},
                    Refusal{"FirstNodePointOfView", "ACAPI_Interface_GetPoint", GSErrCode(0x8106006E), Err_PointOfView},
                    Refusal{"FirstNodeOther", "ACAPI_Interface_GetPoint", APIERR_GENERAL, Err_SpecifyPoint},
                    Refusal{"FirstNodeCancelled", "ACAPI_Interface_GetPoint", APIERR_CANCEL, Err_None}),
    [](testing::TestParamInfo<Refusal> const& i) { return std::string(i.param.name); });

class RefusedCreation : public OutlineCommand, public testing::WithParamInterface<const char*> {};

// The new outline is made before the old one goes: a refused fill or link record leaves the
// old outline and its record, and no new fill.
TEST_P(RefusedCreation, KeepsTheOldOutline)
{
    SquarePoints();
    const API_Elem_Head old = MakeSquareOutline();
    Settings("4");
    user->Alert(kSubstitute);
    Draw({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    // Set only now, because MakeSquareOutline above creates and links a fill too and would
    // otherwise use up the failure.
    session.FailNext(GetParam(), APIERR_GENERAL);
    OutlineCls tool;
    EXPECT_EQ(tool.InputCreate(), Err_ObjectModifyCreate);
    std::vector<API_Elem_Head> o = Outlines();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].guid, old.guid);
    // When the link record is refused the new fill already exists, so a count of one also proves
    // that it was taken back.
    EXPECT_EQ(Fills(), 1u);
}

TEST_P(RefusedCreation, EditingKeepsTheEditedOutline)
{
    SquarePoints();
    API_Elem_Head old = MakeSquareOutline();
    user->Dialog(kCompact).OK();
    session.FailNext(GetParam(), APIERR_GENERAL);
    OutlineCls tool;
    EXPECT_EQ(tool.Edit(old), Err_ObjectModifyCreate);
    std::vector<API_Elem_Head> o = Outlines();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].guid, old.guid);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedCreation,
                         testing::Values("ACAPI_Element_Create", "ACAPI_Element_SetUserData"),
                         [](testing::TestParamInfo<const char*> const& i) {
                             // Cuts off the common prefix, which leaves Create and SetUserData as
                             // the case names.
                             return std::string(i.param).substr(std::string("ACAPI_Element_").size());
                         });

TEST_F(OutlineCommand, TooFewBandPointsKeepTheOldOutline)
{
    SquarePoints();
    const API_Elem_Head old = MakeSquareOutline();
    Settings("0.5");
    // Substitute is answered before the polygon is drawn, so the old outline must not go until the
    // new one is known to succeed.
    user->Alert(kSubstitute);
    Draw({{20, 20}, {20, 30}, {30, 30}, {30, 20}});  // far from every point
    OutlineCls tool;
    EXPECT_EQ(tool.InputCreate(), Err_OutlineTooFewNodes);
    ASSERT_EQ(Outlines().size(), 1u);
    EXPECT_EQ(Outlines()[0].guid, old.guid);
}

}  // namespace
