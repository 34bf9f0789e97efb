// A project of an earlier version, made by the test as that version left it (numeric element
// identifiers, 54-byte records, numeric identifier parameters), saved as the older host saves
// it and opened: what the conversion makes of each of its elements.
#include "../core/TrioFixtures.h"
#include "AddonSession.h"
#include "LibParts.h"
#include "Main.h"
#include "ObjectLP.h"
#include "OlderProject.h"
#include "Project.h"
#include "QM_Library.h"
#include "ScriptedUser.h"
#include "SessionLibrary.h"

#include "API/LibraryList.h"
#include "API/UnId.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using coretest::Read;
using coretest::Within;

namespace {

// Positions in an object's parameter list. SetLongs writes by these numbers, and TextParam reads
// the text at kMacroName by its own. They have to match the parameter order of the objects placed
// below, because nothing here checks a parameter's name.
constexpr long kIDresult = 3;
constexpr long kIDcut = 4;
constexpr long kIDfill = 5;
constexpr long kIDterrain = 6;
constexpr long kMacroName = 30;
constexpr long kIDoriginal = 45;
constexpr long kSezione = 46;
constexpr long kUseNewSlope = 65;

std::string GuidOf(const API_Guid& g) { return coretest::Text(GuidText(g)); }

// A version-1 record: the code, and the text at 28 (and the height at 2 for a point).
void OldRecord(const API_Guid& g, char code, const std::string& at28, const std::string& at2 = "")
{
    // The block starts as zeros, so a code-only record is its first byte followed by nothing but
    // zeros.
    std::vector<unsigned char> block(kOldUserDataWidth, 0);
    block[0] = static_cast<unsigned char>(code);
    coretest::Put(block, 28, at28);
    // The height goes in as text, not as a number: the survey point's "12.5" is expected back as z
    // = 12.5. For other kinds of element the bytes from 2 on stay zero.
    if (!at2.empty())
        coretest::Put(block, 2, at2);
    coretest::Store(g, block, 1, kv::kPlatformSign);
}

// Each pair is parameter number first, value second, while LngPar takes them the other way round.
// The first refused write ends the loop and fails the assertion, which leaves only this function:
// the calling test runs on.
void SetLongs(const API_Guid& g, const std::vector<std::pair<long, QM_Long>>& values)
{
    API_Element e = Read(g);
    ASSERT_TRUE(Within([&] {
        return WithObjectParams<RoadLP>(e, true, [&](RoadLP& lp) {
            for (auto v : values)
                if (!lp.LngPar(v.second, v.first, 1))
                    return false;
            return true;
        });
    }));
}

// The contour-line object drawing its lines: every metre from 0 to 10.
void DrawsContours(const API_Guid& g)
{
    // These parameters are set by name, not by number. The range 0 to 10 covers the whole mesh,
    // whose height equals its y from 0 to 10, so the step of 1 gives lines over all of it.
    API_Element e = Read(g);
    ASSERT_TRUE(Within([&] {
        return WithObjectParams<RoadLP>(e, true, [&](RoadLP& lp) {
            double passo = 1, low = 0, high = 10;
            QM_Long on = 1;
            QM_String step("passo"), min("quota_minima"), max("quota_massima");
            QM_String flag("flag_2d"), lines("contour_line");
            QM_Long on2 = 1;
            return lp.DblParName(passo, step, 1) && lp.DblParName(low, min, 1) && lp.DblParName(high, max, 1) &&
                   lp.params.GetSetLongParam(on, flag, 1) && lp.params.GetSetLongParam(on2, lines, 1);
        });
    }));
}

// The version and code come from the raw stored bytes and the fields from UserData's own reading
// of them, so a test can tell a rewritten record from an old one that is still readable.
struct Record {
    Int32 version = 0;
    char code = 0;
    UserData fields;
};

// Also called for records expected to be left at version 1, so FromEntity has to accept the old
// layout too. If it fails, the expectation is reported and the record is still returned, with
// whatever the fields then hold.
Record Current(const API_Guid& g, Entities kind)
{
    Record r;
    const coretest::StoredRecord s = coretest::Stored(g);
    r.version = s.version;
    // A record without bytes gives code 0 instead of an index into an empty vector.
    r.code = s.bytes.empty() ? 0 : char(s.bytes[0]);
    API_Element e = Read(g);
    EXPECT_TRUE(r.fields.FromEntity(kind, e.header, false));
    return r;
}

// The older project of the test.
struct OldProject {
    API_Guid mesh, gone;
    coretest::Trio lone, along;
    API_Guid contour, stray, paint, level, point, slope, bridge, spot, line, outline, section;
    Int32 sectionWindow = 0;

    // The mesh comes first, since Trio() copies its guid, and the elements after it refer to it by
    // the older number 101. The floor plan is in front again when this ends, which the later
    // reading of plan elements relies on.
    void Make()
    {
        {
            // rising 1 a metre to the north, so that it has contour lines; an arc on its
            // outline, which the conversion takes off
            API_Element e = kvtest::DefaultOf(API_MeshID);
            // The host's coordinate arrays count from 1, so entry 0 is a filler, and the last
            // point repeats the first to close the outline. The heights in meshPolyZ follow the
            // same places: 0, 0, 10, 10, 0 for y = 0, 0, 10, 10, 0.
            const std::vector<API_Coord> coords{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
            e.mesh().poly = {5, 1, 1};
            e.mesh().levelLines = {0, 0};
            e.mesh().skirtLevel = 1;
            API_ElementMemo memo{};
            memo.coords = kvtest::HandleOf(coords);
            memo.pends = kvtest::HandleOf<Int32>({0, 5});
            // The arc bends the edge from point 1 to point 2, that is from (0, 0) to (10, 0).
            memo.parcs = kvtest::HandleOf<API_PolyArc>({{1, 2, -0.2}});
            memo.meshPolyZ = kvtest::HandleOf(std::vector<double>{0, 0, 0, 10, 10, 0});
            mesh = kvtest::Make(e, &memo);
            EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
            // Shows that the arc really was stored; otherwise the later check for no arcs would
            // pass without any conversion.
            ASSERT_EQ(Read(mesh).mesh().poly.nArcs, 1);
        }
        // From here on 101 means this mesh. In "101_567" the number comes before the underscore
        // and the stamp after it; the conversion replaces the first and keeps the second.
        kvhost::SetOlderId(mesh, 101);
        OldRecord(mesh, '5', "101_567");

        // Trio here is the member function below, which hides the type of that name. The lone
        // road's objects get numbers 201, 202 and 203.
        lone = Trio(0, -1);
        // Numbers 221, 222 and 223, with 201 as the original: this road points to the lone road's
        // result object.
        along = Trio(20, 201);
        contour = Object(LibParts::ContourLines, 1, '4', "101_567", {{kIDterrain, 101}});
        DrawsContours(contour);
        // No element is given the number 999, so this object's terrain cannot be found.
        stray = Object(LibParts::ContourLines, 2, '4', "999_123", {{kIDterrain, 999}});
        paint = Object(LibParts::Painter, 3, '6', "101_567", {{kIDterrain, 101}});
        // OldRecord is not called for these three, yet after the conversion their records must
        // carry the codes 'E', 'F' and 'I'.
        level = coretest::Place(LibParts::LevelMarker, 4, 40);
        point = coretest::Place(LibParts::PointMarker, 5, 40);
        slope = coretest::Place(LibParts::SlopeRange, 6, 40);
        bridge = Object(LibParts::Bridge, 7, 'N', "", {{kIDterrain, 101}});
        spot = kvtest::MakeHotspot(2, 2);
        OldRecord(spot, '1', "P7", "12.5");
        line = kvtest::MakeLine(2, 2, 8, 8);
        OldRecord(line, '2', "");
        outline = coretest::MakeFill({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
        OldRecord(outline, '3', "");

        // The section window has to be in front while the object is placed and its parameters are
        // written, so that it belongs to the section. The object gets no call of OldRecord; its
        // link to the road is the parameter value 201.
        sectionWindow = kvhost::AddViewWindow(APIWind_SectionID, "S-1");
        ASSERT_EQ(NoError, kvhost::AddViewMarker(APIWind_SectionID, sectionWindow, {5, -5}, nullptr));
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, sectionWindow));
        section = coretest::Place(LibParts::Road, 1, 1);
        SetLongs(section, {{kSezione, 1}, {kIDoriginal, 201}});
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    }

    API_Guid Object(LibParts part, double x, char code, const std::string& id,
                    const std::vector<std::pair<long, QM_Long>>& longs)
    {
        const API_Guid g = coretest::Place(part, x, 30);
        OldRecord(g, code, id);
        SetLongs(g, longs);
        return g;
    }

    // A road's three objects with numbers from `first`, their identifier parameters as the
    // earlier version wrote them.
    coretest::Trio Trio(double x, QM_Long original)
    {
        coretest::Trio t{Entity_Road, mesh, coretest::Place(LibParts::Road, x, 10), coretest::Place(LibParts::Road, x, 11),
                         coretest::Place(LibParts::Road, x, 12)};
        // The position also keeps the numbers of the roads apart: x = 0 gives base 200 and x = 20
        // gives 220. Two roads with x less than 3 apart would share numbers.
        const UInt32 base = 200 + UInt32(x);
        kvhost::SetOlderId(t.result, base + 1);
        kvhost::SetOlderId(t.cut, base + 2);
        kvhost::SetOlderId(t.fill, base + 3);
        // All three objects hold the same set of numbers, their own included, so each record can
        // be converted from its own object's parameters.
        for (const API_Guid& g : {t.result, t.cut, t.fill}) {
            OldRecord(g, 'C', "");
            SetLongs(g, {{kIDterrain, 101},
                         {kIDresult, base + 1},
                         {kIDcut, base + 2},
                         {kIDfill, base + 3},
                         {kIDoriginal, original},
                         {kUseNewSlope, 1}});
        }
        return t;
    }
};

// For tests that save the project just as Make leaves it. A test that damages something first
// calls Make and SaveOlderProject itself, since changes after the saving would not reach the file.
std::string Saved(kvtest::AddonSession& session, OldProject& p)
{
    p.Make();
    const std::string path = (session.Root() / "older.json").string();
    EXPECT_EQ(NoError, kvhost::SaveOlderProject(path));
    return path;
}

TEST(OldProject, EveryRecordIsRewrittenWithTheGuidsOfItsElements)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    OldProject p;
    const std::string path = Saved(session, p);
    ASSERT_EQ(NoError, kvhost::OpenProject(path));
    // The expected link: the mesh's guid in place of 101, then the old stamp.
    const std::string terrainId = GuidOf(p.mesh) + "_567";

    const Record mesh = Current(p.mesh, Entity_Terrain);
    EXPECT_EQ(mesh.version, kUserDataVersion);
    EXPECT_EQ(mesh.code, '5');
    EXPECT_EQ(coretest::Text(mesh.fields.terrainID), terrainId);
    EXPECT_EQ(Read(p.mesh).mesh().poly.nArcs, 0) << "the arcs are removed";

    // Both roads must end with the lone road's result as roadID: the first through -1, the second
    // through 201.
    for (const coretest::Trio* t : {&p.lone, &p.along}) {
        for (const API_Guid& g : {t->result, t->cut, t->fill}) {
            const Record r = Current(g, Entity_Road);
            EXPECT_EQ(r.code, 'C');
            EXPECT_EQ(coretest::Text(r.fields.resultID), GuidOf(t->result));
            EXPECT_EQ(coretest::Text(r.fields.cutID), GuidOf(t->cut));
            EXPECT_EQ(coretest::Text(r.fields.fillID), GuidOf(t->fill));
            EXPECT_EQ(coretest::Text(r.fields.terrainLink), GuidOf(p.mesh));
            // -1 makes it its own road; the second names the first road's result by number
            EXPECT_EQ(coretest::Text(r.fields.roadID), GuidOf(p.lone.result));
        }
    }

    // The terrain's contour-line object, made again by the preview's rebuild on its new macro.
    std::vector<API_Guid> contours;
    // The object is searched for by its record and not by p.contour, because one that is made
    // again need not keep its guid.
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e = coretest::Head(g);
        UserData rec;
        // The order matters: the header is filled by the Get call, and contourLineID is read only
        // after IsEntity has accepted the record.
        if (ACAPI_Element_Get(&e) == NoError && e.header.typeID == API_ObjectID &&
            rec.IsEntity(Entity_ContourLine, e.header, false) && coretest::Text(rec.contourLineID) == terrainId)
            contours.push_back(g);
    }
    ASSERT_EQ(contours.size(), 1u);
    const Record contour = Current(contours[0], Entity_ContourLine);
    EXPECT_EQ(contour.code, '4');
    EXPECT_EQ(contour.version, kUserDataVersion);
    EXPECT_EQ(coretest::Text(contour.fields.terrainLink), GuidOf(p.mesh));
    const std::string macro = coretest::TextParam(contours[0], Entity_ContourLine, kMacroName);
    // "CL0000" has 6 characters, the guid 36 and the stamp 3, together 45. The underscore of the
    // record's text is left out.
    EXPECT_EQ(macro.size(), 45u);
    EXPECT_EQ(macro, "CL0000" + GuidOf(p.mesh) + "567");
    EXPECT_EQ(Current(p.stray, Entity_ContourLine).version, 1) << "of a terrain that is gone: left as it was";

    const Record paint = Current(p.paint, Entity_Paint);
    EXPECT_EQ(paint.code, '6');
    EXPECT_EQ(coretest::Text(paint.fields.paintID), terrainId);

    // Elements whose record is checked for its code alone, read as raw bytes because no link is
    // expected in them.
    const std::pair<API_Guid, char> codeOnly[] = {{p.level, 'E'}, {p.point, 'F'}, {p.slope, 'I'}, {p.line, '2'},
                                                 {p.outline, '3'}};
    for (const auto& [g, code] : codeOnly) {
        const coretest::StoredRecord s = coretest::Stored(g);
        EXPECT_EQ(s.version, kUserDataVersion) << code;
        ASSERT_FALSE(s.bytes.empty()) << code;
        EXPECT_EQ(char(s.bytes[0]), code);
    }
    // Its terrain number 101 can be found, so unlike the stray contour object it is not left alone
    // for want of a terrain.
    EXPECT_EQ(coretest::Stored(p.bridge).version, 1) << "a bridge keeps its record";

    const Record spot = Current(p.spot, Entity_Point);
    EXPECT_EQ(spot.code, '1');
    EXPECT_EQ(spot.fields.z, 12.5);
    // The record keeps the label as a name and a number, for instance "P" and 7; joining them
    // checks the label without fixing where it is split.
    EXPECT_EQ(coretest::Text(spot.fields.name) + std::to_string(spot.fields.number), "P7");

    // The section's object is read with its own window in front, as it was when it was placed.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, p.sectionWindow));
    const Record section = Current(p.section, Entity_Section);
    EXPECT_EQ(section.code, 'H');
    EXPECT_EQ(coretest::Text(section.fields.roadID), GuidOf(p.lone.result));
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));

    EXPECT_EQ(kvhost::UndoStepName(), "External command");
    EXPECT_EQ(kvhost::UndoDepth(), 1u) << "one step for the whole conversion";
    EXPECT_NE(kvhost::PlanSvg().find("standInLine"), std::string::npos) << "the terrain's contour lines drawn again";
}

TEST(OldProject, ANumberTheHostCannotGiveLeavesItsElementAsItWas)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    OldProject p;
    const std::string path = Saved(session, p);
    // The first number asked for is the terrain's.
    session.FailNext("ACAPI_Element_UnIdToGuid", APIERR_GENERAL);
    ASSERT_EQ(NoError, kvhost::OpenProject(path));
    EXPECT_EQ(Current(p.mesh, Entity_Terrain).version, 1);
    // Without its terrain in the lists, the contour lines and the coloured area stay old too.
    EXPECT_EQ(Current(p.contour, Entity_ContourLine).version, 1);
    EXPECT_EQ(Current(p.paint, Entity_Paint).version, 1);
    // A survey point names no terrain, so the missing one does not hold it back.
    EXPECT_EQ(Current(p.spot, Entity_Point).version, kUserDataVersion);
}

TEST(OldProject, DamagedLinksAndHeightsOfAnOlderProject)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    OldProject p;
    p.Make();
    // The cut object of the lone road was deleted in the older version: its number names nothing.
    SetLongs(p.lone.result, {{kIDcut, 999}});
    // A survey point whose height bytes are all 0xFF.
    const API_Guid damaged = kvtest::MakeHotspot(3, 3);
    // The eight bytes fill places 2 to 9 and do not touch the text at 28, so only the height is
    // unreadable.
    OldRecord(damaged, '1', "P8", std::string(8, '\xFF'));
    const std::string path = (session.Root() / "older.json").string();
    ASSERT_EQ(NoError, kvhost::SaveOlderProject(path));
    ASSERT_EQ(NoError, kvhost::OpenProject(path));

    const Record road = Current(p.lone.result, Entity_Road);
    EXPECT_EQ(road.version, kUserDataVersion) << "converted, not left in the old layout";
    EXPECT_EQ(coretest::Text(road.fields.cutID), GuidOf(APINULLGuid));
    EXPECT_EQ(coretest::Text(road.fields.resultID), GuidOf(p.lone.result));
    EXPECT_EQ(coretest::Text(road.fields.fillID), GuidOf(p.lone.fill));
    EXPECT_EQ(coretest::Text(road.fields.terrainLink), GuidOf(p.mesh));

    // The version is read from the stored bytes, without asking UserData to read the damaged
    // fields.
    EXPECT_EQ(coretest::Stored(damaged).version, 1) << "the damaged height is not taken over";
    const Record good = Current(p.spot, Entity_Point);
    EXPECT_EQ(good.version, kUserDataVersion);
    EXPECT_DOUBLE_EQ(good.fields.z, 12.5);
}

TEST(OldProject, AStampTooLongForTheMacroNameLeavesTheObjectAsItWas)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    OldProject p;
    p.Make();
    // Replaces the record Make wrote. The terrain is still 101 and can be found, so the stamp
    // alone decides: it would make the name 6 + 36 + 8 = 50 characters, against 45 with "567".
    OldRecord(p.contour, '4', "101_12345678");
    const std::string before = coretest::TextParam(p.contour, Entity_ContourLine, kMacroName);
    const std::string path = (session.Root() / "older.json").string();
    ASSERT_EQ(NoError, kvhost::SaveOlderProject(path));
    ASSERT_EQ(NoError, kvhost::OpenProject(path));
    EXPECT_EQ(Current(p.contour, Entity_ContourLine).version, 1);
    // The old guid can be used here, unlike after a successful conversion, because the object must
    // not have been made again.
    EXPECT_EQ(coretest::TextParam(p.contour, Entity_ContourLine, kMacroName), before);
}

TEST(OldProject, WithoutThePreferencesPartNothingChanges)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    OldProject p;
    const std::string path = Saved(session, p);
    // The add-on's folder without the part, and off the list, so that looking for the part
    // loads it again as it now is.
    const std::filesystem::path own = kvhost::lib::AddonFolder() / kFullLibraryStr;
    // remove gives false when there was no such file, so the assertion also proves that the part
    // had been there.
    ASSERT_TRUE(std::filesystem::remove(own / (std::string(LibPartName(LibParts::Prefs)) + ".gsm")));
    GS::Array<IO::Location> none;
    ASSERT_EQ(NoError, ACAPI_Environment_SetLibraries(none));
    // Answers the request for a folder that follows when the part is not found.
    user->CancelFolderDialog();
    ASSERT_EQ(NoError, kvhost::OpenProject(path));
    EXPECT_EQ(Current(p.mesh, Entity_Terrain).version, 1);
    EXPECT_EQ(Current(p.spot, Entity_Point).version, 1);
    // A completed conversion leaves one undo step; here not even an empty one may appear.
    EXPECT_EQ(kvhost::UndoDepth(), 0u);
}

}  // namespace
