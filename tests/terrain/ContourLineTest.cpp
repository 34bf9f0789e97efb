// The contour-line object of a terrain: the command creating it and editing it in place,
// the depth colouring asked for at the terrain's creation, the refresh after a terrain change
// and a user's copy; the host refusing what the object is made from.
#include "CollectorProbe.h"
#include "ContourLine.h"
#include "Terrain.h"

#include "TerrainFixtures.h"
#include "Utils.h"

#include "QM_Language.h"
#include "QM_Params.h"

#include "API/Database.h"
#include "API/HostErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::MakePoint;

constexpr short kTerrainCompact = 32547;
constexpr short kTerrainDepth = 41;
constexpr short kCompact = 32549;
constexpr short kFirst = 10;
constexpr short kFinal = 12;
constexpr short kEquidistance = 14;
constexpr short kPen = 17;

// Finds the objects by the entity kind in their user data, not by guid, so a remade object is
// found too. Elements that can't be read are skipped, as are those that aren't objects.
std::vector<API_Guid> ContourObjects()
{
    std::vector<API_Guid> out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID)
            continue;
        UserData link;
        if (link.IsEntity(Entity_ContourLine, e.header, false))
            out.push_back(g);
    }
    return out;
}

// Uses EXPECT because a function returning a value can't use ASSERT. After a failed read the test
// goes on with a struct holding little more than the guid.
API_Element Get(API_Guid g)
{
    API_Element e{};
    e.header.guid = g;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&e));
    return e;
}

// Reads one numeric parameter from a fresh memo, so the result is what the host stores now. The
// value is taken out before the memo's handles are disposed of, because p works on memo.params.
double Real(API_Guid g, const char* name)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    const double v = p.GetRealParam(name);
    ACAPI_DisposeElemMemoHdls(&memo);
    return v;
}

std::string Text(API_Guid g, const char* name)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    // Converted to a std::string here, so the result doesn't depend on the memo released on the
    // next line.
    const std::string v = kvtest::Utf8(p.GetTextParam(QM_String(name)));
    ACAPI_DisposeElemMemoHdls(&memo);
    return v;
}

class ContourLine : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    API_Element mesh{};

    // A terrain over the square 0..10 rising from 10 to 14, made by the create command.
    void SetUp() override
    {
        kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
        // The defaults in gMain are shared by the tests, so they are set again before each one.
        // Otherwise an interval typed in one test would be proposed in the next.
        TerrainCls fresh;
        gMain.terrainData = fresh.data;
        gMain.contourLineData.interval = 1;
        gMain.contourLineData.show2D = 1;
        gMain.contourLineData.pen = 5;
        gMain.contourLineData.mainPeriod = 5;
        gMain.contourLineData.layer = 1;
        gMain.contourLineData.lineType = 1;
    }

    // Makes the terrain from four survey points and an outline through them. The dialog and the
    // alert are scripted first because CreateFromOutline meets them while it runs.
    void MakeTerrain(bool depth)
    {
        MakePoint(0, 0, 1, 10);
        MakePoint(10, 0, 2, 12);
        MakePoint(10, 10, 3, 14);
        MakePoint(0, 10, 4, 12);
        QM_List<API_Coord> cos;
        // The first corner is repeated at the end to close the ring.
        for (API_Coord p : std::vector<API_Coord>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})
            cos.AddData(p, -1);
        API_Element fill = terraintest::FillOfRing(cos);
        kvhost::DialogSteps& d = user->Dialog(kTerrainCompact);
        // Ticking this switch makes the terrain's creation also produce a contour-line object, so
        // tests that pass false start with none.
        if (depth)
            d.Tick(kTerrainDepth);
        d.OK();
        user->Alert(1);
        TerrainCls tool;
        ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
        // Read back from the host, so the later calls work with the element as it was stored.
        mesh = Get(tool.created);
        gIsCreating = false;  // the host's event batch has ended
    }

    // A new ContourLineCls for each run, so a second run can know of the first only through gMain
    // and the elements in the project.
    CodeErrs Command()
    {
        ContourLineCls cl;
        return cl.EditCreate(mesh);
    }
};

TEST_F(ContourLine, TheCommandCreatesThenEditsInPlace)
{
    MakeTerrain(false);
    EXPECT_TRUE(ContourObjects().empty());
    // The range proposed is the mesh's vertical extent, its skirt 1 below the lowest point.
    user->Dialog(kCompact).ExpectReal(kFirst, 9).ExpectReal(kFinal, 14).Type(kEquidistance, "0.5").OK();
    ASSERT_EQ(Command(), Err_None);
    const std::vector<API_Guid> made = ContourObjects();
    ASSERT_EQ(made.size(), 1u);
    const API_Guid g = made[0];
    EXPECT_DOUBLE_EQ(Real(g, "passo"), 0.5);
    EXPECT_DOUBLE_EQ(Real(g, "quota_minima"), 9);
    EXPECT_DOUBLE_EQ(Real(g, "quota_massima"), 14);
    EXPECT_EQ(Real(g, "contour_line"), 1);
    EXPECT_EQ(Real(g, "IDterrain"), 0);
    // A and B are the object's sizes and match the 10 by 10 square of the terrain.
    EXPECT_DOUBLE_EQ(Real(g, "A"), 10);
    EXPECT_DOUBLE_EQ(Real(g, "B"), 10);
    // The expected macro name is worked out from the same mesh by the class itself, so the test
    // doesn't depend on how the name is spelled.
    ContourLineCls probe;
    ASSERT_TRUE(probe.FillTerrainData(mesh, false));
    QM_String name;
    probe.CreateLPName(name);
    EXPECT_EQ(Text(g, "macro_name"), kvtest::Utf8(name));
    UserData link;
    API_Element object = Get(g);
    ASSERT_TRUE(link.IsEntity(Entity_ContourLine, object.header, false));
    // The object points back to its terrain twice, by the terrain's ID and by the mesh's guid as
    // text. Both have to match.
    EXPECT_EQ(kvtest::Utf8(link.contourLineID), kvtest::Utf8(probe.userData.terrainID));
    EXPECT_EQ(kvtest::Utf8(link.terrainLink), kvtest::Utf8(GuidText(mesh.header.guid)));
    // The accepted value also becomes the default in gMain.
    EXPECT_DOUBLE_EQ(gMain.contourLineData.interval, 0.5);

    // The second run edits the object in place.
    user->Dialog(kCompact).ExpectReal(kEquidistance, 0.5).TypeLong(kPen, 9).OK();
    ASSERT_EQ(Command(), Err_None);
    // The same single guid shows that the object was changed and not replaced, in contrast to
    // Refresh, which makes a new one.
    EXPECT_EQ(ContourObjects(), std::vector<API_Guid>{g});
    EXPECT_EQ(Real(g, "penna_2"), 9);
    EXPECT_DOUBLE_EQ(Real(g, "passo"), 0.5);
}

TEST_F(ContourLine, AnEquidistanceOfZeroIsRefused)
{
    MakeTerrain(false);
    // The first OK is refused with an alert and leaves the dialog open, so one script goes on to
    // type 2 and press OK again. The alert is queued separately from the dialog's steps.
    user->Dialog(kCompact).Type(kEquidistance, "0").OK().Type(kEquidistance, "2").OK();
    user->Alert(1);
    ASSERT_EQ(Command(), Err_None);
    ASSERT_EQ(ContourObjects().size(), 1u);
    EXPECT_DOUBLE_EQ(Real(ContourObjects()[0], "passo"), 2);
}

TEST_F(ContourLine, TheMorphologyAtCreationMakesTheDepthColouring)
{
    MakeTerrain(true);
    const std::vector<API_Guid> made = ContourObjects();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Real(made[0], "gradiente"), 1);
    // The depth range follows the survey points, 10 to 14. It doesn't start at 9 like the range
    // proposed for the lines, which takes in the skirt.
    EXPECT_DOUBLE_EQ(Real(made[0], "quota_max_depth"), 14);
    EXPECT_DOUBLE_EQ(Real(made[0], "quota_min_depth"), 10);
}

TEST_F(ContourLine, ARefreshKeepsTheUsersParametersAndPlacesTheNewObjectAtTheOrigin)
{
    MakeTerrain(false);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Command(), Err_None);
    const API_Guid old = ContourObjects().at(0);
    // Both values differ from what a new object would get, so finding them afterwards proves that
    // they were carried over. The drag checks the opposite for the position, which must not be
    // carried.
    ASSERT_EQ(NoError, kvhost::UserChangeParameters(old, {{"auto_update", 0.0}, {"contour_line", 0.0}}));
    ASSERT_EQ(NoError, kvhost::UserDrag({old}, 3, 4));
    // Lowered by hand, as after the terrain's creation, so the refresh starts as if the earlier
    // event batch were over.
    gIsCreating = false;

    ContourLineCls refresh;
    ASSERT_EQ(refresh.Refresh(mesh, nullptr), Err_None);
    const std::vector<API_Guid> now = ContourObjects();
    ASSERT_EQ(now.size(), 1u);
    // A different guid shows that the refresh built a new object, and the count of one that the
    // old object was removed.
    EXPECT_NE(now[0], old);
    EXPECT_EQ(Real(now[0], "auto_update"), 0);
    EXPECT_EQ(Real(now[0], "contour_line"), 0);  // the old switch replaces the one just written
    const API_Element made = Get(now[0]);
    // The drag by 3, 4 is gone: the contour lines are placed from the origin, without rotation.
    EXPECT_DOUBLE_EQ(made.object().pos.x, 0);
    EXPECT_DOUBLE_EQ(made.object().pos.y, 0);
    EXPECT_DOUBLE_EQ(made.object().angle, 0);
}

TEST_F(ContourLine, ARefreshThatCannotCarryTheParametersKeepsTheOldObject)
{
    MakeTerrain(false);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Command(), Err_None);
    const API_Guid old = ContourObjects().at(0);
    // Makes the step that changes the new object's parameters fail. The list must then hold just
    // the old guid, so the half-finished new object can't stay behind and the old one can't be
    // deleted too early.
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    ContourLineCls refresh;
    EXPECT_EQ(refresh.Refresh(mesh, nullptr), Err_ObjectModifyCreate);
    EXPECT_EQ(ContourObjects(), std::vector<API_Guid>{old});
}

TEST_F(ContourLine, AnUnknownStoryMakesNoObject)
{
    MakeTerrain(false);
    user->Dialog(kCompact).OK();
    // Without the story settings the command has to give up before anything is left in the
    // project, even though the user pressed OK.
    session.FailNext("ACAPI_Environment_GetStorySettings", APIERR_GENERAL);
    EXPECT_EQ(Command(), Err_ObjectModifyCreate);
    EXPECT_TRUE(ContourObjects().empty());
}

TEST_F(ContourLine, AUsersCopyVanishes)
{
    MakeTerrain(false);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Command(), Err_None);
    const API_Guid original = ContourObjects().at(0);
    std::vector<API_Guid> copies;
    {
        // Limited to this block, so collecting is back on before the handler runs.
        kvtest::CollectorOff off;  // the copy is handed to the handler by the test
        ASSERT_EQ(NoError, kvhost::UserCopy({original}, 1, 1, &copies));
    }
    ASSERT_EQ(copies.size(), 1u);
    QM_List<API_Elem_Head> heads;
    heads.AddData(Get(copies[0]).header, -1);
    ContourLineNotifyCls notify;
    bool done = false;
    // The lambda returns NoError whatever happens, so the handler's own answer comes out through
    // done and is checked separately.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        done = notify.CopyCmd(heads);
        return NoError;
    }));
    EXPECT_TRUE(done);
    EXPECT_EQ(ContourObjects(), std::vector<API_Guid>{original});
}

}  // namespace

namespace {

// The volume table of an object, as (first value, text) pairs.
std::vector<std::pair<double, std::string>> VolumesOf(API_Guid g)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    ContourLineLP lp;
    lp.Bind(memo.params);
    QM_List<CalculationVolume> volumes;
    // With 0 as the second argument the table is read from the parameters into the list; the
    // refresh test below passes 1 to write it.
    EXPECT_TRUE(lp.Volumes(volumes, 0));
    // Detached before the memo is disposed of, so lp doesn't keep a handle that has been released.
    lp.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    std::vector<std::pair<double, std::string>> out;
    for (QM_Long i = 0; i < volumes.count; ++i)
        out.push_back({(*volumes.handle)[i].values[0], kvtest::Utf8((*volumes.handle)[i].text)});
    return out;
}

TEST_F(ContourLine, ARefreshWithoutVolumesKeepsTheOldTable)
{
    MakeTerrain(false);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Command(), Err_None);
    API_Element old = Get(ContourObjects().at(0));
    QM_List<CalculationVolume> table;
    CalculationVolume v;
    // Values that a refresh would hardly produce by itself, so finding them later means that the
    // table was copied.
    v.values[0] = 123.5;
    v.values[1] = 7;
    v.text = kvtest::Qm("Plateau");
    table.AddData(v, -1);
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        MemoGuard memo;
        if (ACAPI_Element_GetMemo(old.header.guid, &memo.memo, APIMemoMask_AddPars) != NoError)
            return APIERR_GENERAL;
        ContourLineLP lp;
        lp.Bind(memo.memo.params);
        const bool ok = lp.Volumes(table, 1);
        // Writing the table can leave lp with another parameter handle than the one bound, so the
        // memo takes the current one back before lp lets go. The host call and the guard both use
        // the memo's handle.
        memo.memo.params = lp.params.params;
        lp.Bind(nullptr);
        API_Element mask;
        // An empty mask: no setting of the element itself changes, just the parameters in the
        // memo.
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        GS::Array<API_Guid> one;
        one.Push(old.header.guid);
        return ok ? ACAPI_Element_ChangeParameters(one, &old, &memo.memo, &mask) : APIERR_GENERAL;
    }));
    // Makes sure that the table was really stored before the refresh; without this, a failure
    // below could come from the setup.
    ASSERT_EQ(VolumesOf(old.header.guid).size(), 1u);
    gIsCreating = false;
    ContourLineCls refresh;
    ASSERT_EQ(refresh.Refresh(mesh, nullptr), Err_None);
    const std::vector<API_Guid> now = ContourObjects();
    ASSERT_EQ(now.size(), 1u);
    // The refresh was given no volumes, so the table can only come from the old object.
    const auto kept = VolumesOf(now[0]);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_DOUBLE_EQ(kept[0].first, 123.5);
    EXPECT_EQ(kept[0].second, "Plateau");
}

}  // namespace

namespace {

TEST_F(ContourLine, ThePreviewServicesFindAndRemakeTheObject)
{
    MakeTerrain(false);
    EXPECT_FALSE(gMain.TerrainHasPreview(mesh));
    // A terrain without an object gets one, with embankments on.
    gMain.MakeUpdPreview(mesh, nullptr);
    const std::vector<API_Guid> first = ContourObjects();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Real(first[0], "scarpate"), 1);
    EXPECT_TRUE(gMain.TerrainHasPreview(mesh));
    gIsCreating = false;
    // With an object already there, the same call replaces it: still one object, but under a new
    // guid.
    gMain.MakeUpdPreview(mesh, nullptr);
    const std::vector<API_Guid> second = ContourObjects();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    // A mesh that is no terrain of the add-on has none.
    API_Element plain = mesh;
    // The copy keeps the mesh's other values and loses its guid alone, so the answer must depend
    // on the element's identity.
    plain.header.guid = APINULLGuid;
    EXPECT_FALSE(gMain.TerrainHasPreview(plain));
}

}  // namespace

namespace {

std::string IdTextOf(const API_Guid& g)
{
    GS::UniString text;
    EXPECT_EQ(NoError, ACAPI_Database_GetElementInfoString(&g, &text));
    return text.ToUTF8();
}

TEST_F(ContourLine, ARefreshKeepsTheIdTextAndWritesTheCurrentLanguage)
{
    MakeTerrain(false);
    gMain.MakeUpdPreview(mesh, nullptr);
    std::vector<API_Guid> objects = ContourObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(IdTextOf(objects[0]), "Korvane");
    // Kept so that the global can be put back after the loop.
    const QM_LanguageIndex language = gQM_Language;
    // Two different languages, so at least one pass really changes the current one.
    for (QM_LanguageIndex shown : {QM_LanguageIndex(3), QM_LanguageIndex(6)}) {
        gIsCreating = false;
        gQM_Language = shown;
        const API_Guid old = objects[0];
        gMain.MakeUpdPreview(mesh, nullptr);
        objects = ContourObjects();
        ASSERT_EQ(objects.size(), 1u) << "language " << shown;
        EXPECT_NE(objects[0], old) << "the object is remade";
        EXPECT_EQ(IdTextOf(objects[0]), "Korvane") << "language " << shown;
        // The parameter counts from one and the index from zero: index 3 is stored as 4, index 6
        // as 7.
        EXPECT_EQ(Real(objects[0], "language"), shown + 1);
    }
    gQM_Language = language;
}

}  // namespace
