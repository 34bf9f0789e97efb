// The project's offset and shape height: the stored text as the project keeps it, its reading
// back, and the way through saving and opening with the host's project events.
#include "AddonSession.h"
#include "ObjectLP.h"
#include "ProjectData.h"
#include "Project.h"
#include "QmText.h"

#include "DialogModel.h"

#include "API/Database.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

std::string Stored()
{
    API_ModulData info{};
    if (ACAPI_ModulData_Get(&info, GS::UniString()) != NoError || !info.dataHdl)
        return "<none>";
    const std::string text(*info.dataHdl, strnlen(*info.dataHdl, std::size_t(BMGetHandleSize(info.dataHdl))));
    BMKillHandle(&info.dataHdl);
    return text;
}

// Gives 0 when there is no entry. The data handle is not needed but still has to be freed here.
UInt16 StoredSign()
{
    API_ModulData info{};
    if (ACAPI_ModulData_Get(&info, GS::UniString()) != NoError)
        return 0;
    BMKillHandle(&info.dataHdl);
    return info.platformSign;
}

// Saves and opens the project again, as the user would: the values come back from the file.
void SaveAndReopen(kvhost::Session& session)
{
    const std::string path = (session.Root() / "project.json").string();
    ASSERT_EQ(NoError, kvhost::SaveProject(path));
    // Values that no test stores: whatever stands in the globals after opening must have been put
    // there by the opening.
    gOffset = {-1, -1};
    gShapeH = -1;
    std::string error;
    ASSERT_EQ(NoError, kvhost::OpenProject(path, &error)) << error;
}

// The offset and height are globals that outlive a test's session, so they are reset before and
// after each test. The units are restored too, since one test changes them.
class ProjectData : public ::testing::Test {
protected:
    kvtest::AddonSession session;
    void SetUp() override
    {
        gOffset = {0, 0};
        gShapeH = kShapeHUnset;
    }
    void TearDown() override
    {
        gOffset = {0, 0};
        gShapeH = kShapeHUnset;
        kvhost::dg::Dialogs().units = DGUnitData{};
    }
};

TEST_F(ProjectData, TheTextIsTheTablesPiecesInOrder)
{
    EXPECT_EQ(kvtest::Utf8(ProjectDataText({12.25, -3.5}, 100.75)),
              "OFFSET DATA   X: 12.25 Y: -3.5   SHAPE HEIGHT    H: 100.75");
    EXPECT_EQ(kvtest::Utf8(ProjectDataText({0, 0}, kShapeHUnset)), "OFFSET DATA   X: 0 Y: 0   SHAPE HEIGHT    H: *****");
    EXPECT_TRUE(ShapeHUnset(kShapeHUnset));
    // Only the special value counts as unset; a huge but ordinary height does not.
    EXPECT_FALSE(ShapeHUnset(1e300));
}

TEST_F(ProjectData, NumbersAreExactFixedTextsWithoutExponent)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{6543215.123456, "6543215.123456"}, {-0.5, "-0.5"}, {6543215.5, "6543215.5"},
                          {1e-7, "0.0000001"},                 {2e20, "200000000000000000000"}, {0, "0"}};
    // Each text must be recognised as a number and read back to the identical double, compared
    // without tolerance. Very small and very large values are written out in full, so 1e-7 becomes
    // 0.0000001.
    for (const Case& c : cases) {
        const QM_String text = ExactNumberText(c.value);
        EXPECT_EQ(kvtest::Utf8(text), c.text);
        EXPECT_NE(QM_String::IsNumber(text), 0) << c.text;
        EXPECT_EQ(QM_String::ToDouble(text.ToCStr(QM_String::Application).bytes), c.value) << c.text;
    }
}

TEST_F(ProjectData, TheOffsetComesBackExactlyWhateverTheUsersDecimals)
{
    // With no decimals and a decimal comma, a text made in the user's format would lose the
    // fraction of 6543215.123456. Exact equality below shows that these settings have no part in
    // the stored text.
    kvhost::dg::Dialogs().units.lengthDecimals = 0;
    kvhost::dg::Dialogs().units.decimalSeparator = ',';
    gOffset = {6543215.123456, -0.5};
    gShapeH = 6543215.5;
    SaveAndReopen(session);
    EXPECT_EQ(gOffset.x, 6543215.123456);
    EXPECT_EQ(gOffset.y, -0.5);
    EXPECT_EQ(gShapeH, 6543215.5);
    EXPECT_EQ(StoredSign(), kv::kPlatformSign);
}

TEST_F(ProjectData, NothingToSayIsNoEntryAndAnOldOneGoes)
{
    gOffset = {5, 0};
    SaveAndReopen(session);
    EXPECT_NE(Stored(), "<none>");
    // Offsets this small count as zero. With the height unset there is nothing left to store, so
    // saving must remove the entry written before, and the tiny values come back as plain 0.
    gOffset = {1e-8, -1e-8};
    gShapeH = kShapeHUnset;
    SaveAndReopen(session);
    EXPECT_EQ(Stored(), "<none>");
    EXPECT_EQ(gOffset.x, 0.0);
    EXPECT_EQ(gOffset.y, 0.0);
    EXPECT_TRUE(ShapeHUnset(gShapeH));
}

TEST_F(ProjectData, AHeightAloneIsStoredWithBothCoordinates)
{
    // The offset stays at zero here, yet both coordinates are written, because the text has a
    // fixed form.
    gShapeH = 12.5;
    SaveAndReopen(session);
    EXPECT_EQ(Stored(), "OFFSET DATA   X: 0 Y: 0   SHAPE HEIGHT    H: 12.5");
    EXPECT_EQ(gShapeH, 12.5);
}

// The expected reading of one text. Where heightUnset is true the height field is not compared.
struct ParseCase {
    const char* name;
    const char* text;
    bool markers;
    double x, y;
    bool heightUnset;
    double height;
};

TEST_F(ProjectData, StoredTextsReadBackPieceByPiece)
{
    const ParseCase cases[] = {
        {"all set", "OFFSET DATA   X: 1,5 Y: -2.25   SHAPE HEIGHT    H: 3", true, 1.5, -2.25, false, 3},
        {"height unset", "OFFSET DATA   X: 1 Y: 2   SHAPE HEIGHT    H: *****", true, 1, 2, true, 0},
        {"x no number", "OFFSET DATA   X: abc Y: 2   SHAPE HEIGHT    H: 4", true, 0, 2, false, 4},
        {"an exponent is no number", "OFFSET DATA   X: 1e+05 Y: 2   SHAPE HEIGHT    H: 4", true, 0, 2, false, 4},
        {"no shape height", "OFFSET DATA   X: 1 Y: 2 H: 4", false, 0, 0, true, 0},
        {"no x", "OFFSET DATA   Y: 2   SHAPE HEIGHT    H: 4", false, 0, 0, true, 0},
        {"empty", "", false, 0, 0, true, 0},
    };
    for (const ParseCase& c : cases) {
        // Started at 9 so that the expected zeros and the unset height show that the parser writes
        // its results in the failing cases too.
        API_Coord offset{9, 9};
        double height = 9;
        EXPECT_EQ(ProjectDataParse(kvtest::Qm(c.text), offset, height), c.markers) << c.name;
        EXPECT_EQ(offset.x, c.x) << c.name;
        EXPECT_EQ(offset.y, c.y) << c.name;
        EXPECT_EQ(ShapeHUnset(height), c.heightUnset) << c.name;
        if (!c.heightUnset) {
            EXPECT_EQ(height, c.height) << c.name;
        }
    }
}

TEST_F(ProjectData, AProjectWithoutDataOpensWithTheOffsetReset)
{
    const std::string path = (session.Root() / "plain.json").string();
    ASSERT_EQ(NoError, kvhost::SaveProject(path));
    // Set after saving, so the file has no entry while the globals hold values; opening must clear
    // them, or the offset of one project would carry over into the next.
    gOffset = {7, 8};
    gShapeH = 9;
    ASSERT_EQ(NoError, kvhost::OpenProject(path));
    EXPECT_EQ(gOffset.x, 0.0);
    EXPECT_EQ(gOffset.y, 0.0);
    EXPECT_TRUE(ShapeHUnset(gShapeH));
}

TEST_F(ProjectData, ARefusedWriteLetsTheSaveGoOn)
{
    gOffset = {3, 4};
    // The store is refused once. Saving must still report success, with the data simply absent
    // afterwards.
    session.FailNext("ACAPI_ModulData_Store", APIERR_GENERAL);
    const std::string path = (session.Root() / "refused.json").string();
    EXPECT_EQ(NoError, kvhost::SaveProject(path));
    EXPECT_EQ(Stored(), "<none>");
}

}  // namespace
