// The terrain macro part: a terrain made by the create command, saved from the 3D window,
// its scripts rewritten and stored under the terrain's name; the host refusing each step.
#include "Object.h"
#include "Terrain.h"

#include "DialogModel.h"
#include "TerrainFixtures.h"
#include "Utils.h"

#include "QM_LibPart.h"
#include "QM_LibPartSection.h"

#include "API/HostErrors.h"
#include "API/View3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kvtest::ScriptedUser;
using terraintest::MakePoint;

// A feature that records what the macro flow asked of it.
class MacroFeature : public BaseCls {
public:
    // What CreateWithMacro returns; setting it to false plays a feature whose own part fails.
    bool macroResult = true;
    // Keeps the order of the calls, so a test can check that the old objects are deleted only
    // after the macro succeeded.
    std::vector<std::string> calls;
    std::string macroName;

    bool CreateWithMacro(QM_String& name, short, short, QM_List<CalculationVolume>*, API_Element*) override
    {
        macroName = kvtest::Utf8(name);
        calls.push_back("CreateWithMacro");
        return macroResult;
    }
    void DeleteOld(bool, bool) override { calls.push_back("DeleteOld"); }
};

std::vector<std::string> Lines(QM_Long index, unsigned int type)
{
    QM_LibPartSection section;
    // A missing section gives an empty list, the same result as an empty script.
    if (!QM_LibPart::Section(index, type, section, nullptr, nullptr))
        return {};
    QM_List<QM_String> lines;
    QM_LibPart::SectionData(section, lines, false);
    std::vector<std::string> out;
    for (QM_Long i = 0; i < lines.count; ++i)
        out.push_back(kvtest::Utf8((*lines.handle)[i]));
    if (!out.empty() && out.back().empty())
        out.pop_back();  // what follows the last line break
    return out;
}

std::vector<unsigned int> SectionTypes(QM_Long index)
{
    QM_List<QM_LibPartSection> list;
    EXPECT_TRUE(QM_LibPart::Sections(index, list, nullptr));
    std::vector<unsigned int> out;
    for (QM_Long i = 0; i < list.count; ++i)
        out.push_back((*list.handle)[i].header.sectType);
    // Sorted, so two parts can be compared whatever order their sections are stored in. Repeated
    // types stay in the list and count.
    std::sort(out.begin(), out.end());
    return out;
}

class TerrainMacro : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    MacroFeature feature;

    void SetUp() override
    {
        // A single story at height 0, so story heights do not shift the terrain.
        kvhost::SetStories({{0, 0.0, "Ground"}}, 0);
        TerrainCls fresh;
        // Replaces the terrain settings with those of a new tool, so each test starts from the
        // same values.
        gMain.terrainData = fresh.data;
        // A terrain over x 2..12.5, y -3..4.
        MakePoint(2, -3, 1, 1);
        MakePoint(12.5, -3, 2, 2);
        MakePoint(12.5, 4, 3, 3);
        MakePoint(2, 4, 4, 1.5);
        QM_List<API_Coord> cos;
        // The first corner is repeated at the end because FillOfRing expects a ring that is
        // already closed.
        for (API_Coord p : std::vector<API_Coord>{{2, -3}, {12.5, -3}, {12.5, 4}, {2, 4}, {2, -3}})
            cos.AddData(p, -1);
        API_Element fill = terraintest::FillOfRing(cos);
        // The answers to the dialog and to the alert must be in place before the create command
        // runs, since it asks for them while working.
        user->Dialog(32547).OK();
        user->Alert(1);
        TerrainCls tool;
        ASSERT_EQ(tool.CreateFromOutline(fill), Err_None);
        API_Element mesh{};
        mesh.header.guid = tool.created;
        ASSERT_EQ(NoError, ACAPI_Element_Get(&mesh));
        // Loads the finished mesh into the feature. CreateLP in the tests works from this data, so
        // the terrain has to exist first.
        ASSERT_TRUE(feature.FillTerrainData(mesh, false));
    }

    QM_Long FinalIndex()
    {
        QM_String name;
        feature.CreateLPName(name);
        // Looks the part up by its file name, the generated name with .gsm added. Callers treat a
        // negative index as not found.
        return QM_LibPart::Index(kvtest::Utf8(name + ".gsm").c_str(), APILib_ObjectID);
    }
};

TEST(TerrainMacroName, TheIdentifierEndsTheTemplateText)
{
    MacroFeature f;
    f.userData.terrainID = kvtest::Qm("0C4E6B3A-1234-4F00-9ABC-DEF012345678_917");
    QM_String name;
    f.CreateLPName(name);
    // The underscore is dropped and the rest kept: 6 characters of prefix, 36 of GUID and 3 digits
    // give the 45 checked below.
    EXPECT_EQ(kvtest::Utf8(name), "CL0000" "0C4E6B3A-1234-4F00-9ABC-DEF012345678917");
    EXPECT_EQ(name.length, 45u);
}

TEST_F(TerrainMacro, ThePartIsBuiltAndTheStateGivenBack)
{
    API_3DProjectionInfo before{};
    ASSERT_EQ(NoError, ACAPI_Environment_Get3DProjectionSets(&before));
    ASSERT_TRUE(feature.CreateLP(0, true, 1, 2, nullptr, nullptr));
    EXPECT_EQ(feature.calls, (std::vector<std::string>{"CreateWithMacro", "DeleteOld"}));
    QM_String name;
    feature.CreateLPName(name);
    EXPECT_EQ(feature.macroName, kvtest::Utf8(name));

    const QM_Long final = FinalIndex();
    ASSERT_GE(final, 0);
    const std::vector<std::string> script = Lines(final, kQM_Sect3DScript);
    const auto has = [&](std::string const& line) { return std::find(script.begin(), script.end(), line) != script.end(); };
    EXPECT_TRUE(has("! " + kvtest::Utf8(name) + ".gsm"));
    // The sizes come from the box of the corner points: 12.5 - 2 = 10.5 in x and 4 - (-3) = 7 in
    // y. The ADDX and ADDY lines carry the negated minimum, -2 and 3, which moves the corner to
    // the origin.
    EXPECT_TRUE(has("MULX A/10.500"));
    EXPECT_TRUE(has("MULY B/7.000"));
    EXPECT_TRUE(has("ADDX -2.000"));
    EXPECT_TRUE(has("ADDY 3.000"));
    EXPECT_TRUE(has("BINARY 0,1"));
    // No line may shift the part in height.
    for (std::string const& l : script)
        EXPECT_EQ(l.find("ADDZ"), std::string::npos) << l;
    EXPECT_EQ(Lines(final, kQM_Sect2DScript), std::vector<std::string>{"PROJECT2 3, 270, 2"});
    // Every section of the template travels, the saved triangles with them.
    const QM_Long tmpl = QM_LibPart::Index("tmpCL.gsm", APILib_ObjectID);
    ASSERT_GE(tmpl, 0);
    EXPECT_EQ(SectionTypes(final), SectionTypes(tmpl));

    API_3DProjectionInfo after{};
    ASSERT_EQ(NoError, ACAPI_Environment_Get3DProjectionSets(&after));
    EXPECT_EQ(after.isPersp, before.isPersp);
    EXPECT_EQ(after.azimuth, before.azimuth);
    // The flow must leave nothing selected and put the plan back in front of the 3D window it
    // saved from.
    EXPECT_TRUE(kvhost::SelectedGuids().empty());
    API_WindowInfo front{};
    ASSERT_EQ(NoError, ACAPI_Database_GetFrontWindow(&front));
    EXPECT_EQ(front.typeID, APIWind_FloorPlanID);

    // A second run for the same terrain makes the same part again.
    ASSERT_TRUE(feature.CreateLP(0, true, 1, 2, nullptr, nullptr));
    // The same index means that the second run did not add another part beside the first.
    EXPECT_EQ(FinalIndex(), final);
}

TEST_F(TerrainMacro, ACommaSeparatorStillWritesPoints)
{
    kvhost::dg::Dialogs().units.decimalSeparator = ',';
    ASSERT_TRUE(feature.CreateLP(0, true, 1, 2, nullptr, nullptr));
    kvhost::dg::Dialogs().units.decimalSeparator = '.';
    const std::vector<std::string> script = Lines(FinalIndex(), kQM_Sect3DScript);
    // Scripts need a point as decimal sign, whatever separator the user's units are set to.
    EXPECT_NE(std::find(script.begin(), script.end(), "MULX A/10.500"), script.end());
    EXPECT_NE(std::find(script.begin(), script.end(), "ADDX -2.000"), script.end());
}

TEST_F(TerrainMacro, AFailingMacroSkipsDeleteOld)
{
    feature.macroResult = false;
    EXPECT_FALSE(feature.CreateLP(0, true, 1, 2, nullptr, nullptr));
    EXPECT_EQ(feature.calls, std::vector<std::string>{"CreateWithMacro"});
}

TEST_F(TerrainMacro, EachRefusedStepFailsAndGivesTheStateBack)
{
    // One host call from each stage: reading the projection, changing it, saving the part and
    // writing a script section.
    const char* steps[] = {"ACAPI_Environment_Get3DProjectionSets", "ACAPI_Environment_Change3DProjectionSets",
                           "ACAPI_Automate_Save", "ACAPI_LibPart_UpdateSection"};
    API_3DProjectionInfo before{};
    ASSERT_EQ(NoError, ACAPI_Environment_Get3DProjectionSets(&before));
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        // The feature is shared by all rounds, so calls recorded earlier must not be taken for
        // this round's.
        feature.calls.clear();
        session.FailNext(step, APIERR_GENERAL);
        EXPECT_FALSE(feature.CreateLP(0, true, 1, 2, nullptr, nullptr));
        // Each refusal comes before the feature's own macro, so neither CreateWithMacro nor
        // DeleteOld may be called.
        EXPECT_TRUE(feature.calls.empty());
        API_3DProjectionInfo after{};
        ASSERT_EQ(NoError, ACAPI_Environment_Get3DProjectionSets(&after));
        EXPECT_EQ(after.isPersp, before.isPersp);
        EXPECT_EQ(after.azimuth, before.azimuth);
        EXPECT_TRUE(kvhost::SelectedGuids().empty());
        API_WindowInfo front{};
        ASSERT_EQ(NoError, ACAPI_Database_GetFrontWindow(&front));
        EXPECT_EQ(front.typeID, APIWind_FloorPlanID);
    }
}

}  // namespace

namespace {

TEST_F(TerrainMacro, OnlyALongAddYNumberIsCut)
{
    const Int32 decimals = kvhost::dg::Dialogs().units.lengthDecimals;
    kvhost::dg::Dialogs().units.lengthDecimals = 12;
    // Set directly on the feature after the fixture filled it, so only the box differs from the
    // real mesh.
    feature.terrainBox.yMin = -30;  // "30.000000000000": 15 characters
    const bool made = feature.CreateLP(0, true, 1, 2, nullptr, nullptr);
    // The units are global, so they are put back before the first assertion that could end the
    // test.
    kvhost::dg::Dialogs().units.lengthDecimals = decimals;
    ASSERT_TRUE(made);
    const std::vector<std::string> script = Lines(FinalIndex(), kQM_Sect3DScript);
    // Cut from 15 to 14 characters, which leaves 11 decimals. The ADDX number "-2.000000000000"
    // also has 15 characters and stays whole, so the limit applies to ADDY alone.
    EXPECT_NE(std::find(script.begin(), script.end(), "ADDY 30.00000000000"), script.end());
    EXPECT_NE(std::find(script.begin(), script.end(), "ADDX -2.000000000000"), script.end());
}

}  // namespace
