// The settings pair of survey data made from drawn contour lines: pens shown in both items,
// the altitude unbounded by a terrain, changes flagged, the layouts carrying each other's values.
#include "DialogsContour.h"

#include "TerrainFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::ScriptedUser;

constexpr short kCompact = 32566;
constexpr short kExtended = 32507;

const bool kWindows = std::string(KV_TEST_VARIANT) == "win";

class ContourElemsDialogs : public testing::Test {
protected:
    terraintest::TerrainSession session;
    ScriptedUser user;
    ContourLineElemsData rec;
    bool flags[kContourElemsFlags] = {};

    void SetUp() override
    {
        rec.elevation = 250;
        rec.pointPen = 4;
        rec.constraintPen = 64;
        rec.constraintLineType = 1;
        rec.layer = 1;
        gDlgCmd = 2;
    }

    // No lowest or highest level is passed here, unlike the contour-line pair, so the altitude has
    // no terrain range to follow.
    bool Exchange()
    {
        CCLElemsDlg compact;
        ContourLineElemsDlg extended;
        return DlgExchange(compact, extended, rec, flags);
    }
};

TEST_F(ContourElemsDialogs, ChangedFieldsAreFlagged)
{
    // Items 12 and 13 show the same pen, so 9 typed into one must appear in the other at once. The
    // negative altitude checks that no lower bound cuts it off.
    user->Dialog(kCompact)
        .ExpectReal(8, 250)
        .ExpectLong(13, 4)
        .TypeLong(12, 9)
        .ExpectLong(13, 9)
        .TypeReal(8, -1234.5)
        .OK();
    ASSERT_TRUE(Exchange());
    EXPECT_DOUBLE_EQ(rec.elevation, -1234.5);
    EXPECT_EQ(rec.pointPen, 9);
    EXPECT_TRUE(flags[0]);
    EXPECT_TRUE(flags[1]);
    // Flags for fields the user never touched have to stay down.
    EXPECT_FALSE(flags[2]);
    EXPECT_FALSE(flags[4]);
}

TEST_F(ContourElemsDialogs, AnAltitudeWithinTheToleranceIsNotWritten)
{
    // The exact 250 has to survive. The later comparison would notice a stored 250.000000001,
    // since it allows a few units in the last place only.
    user->Dialog(kCompact).TypeReal(8, 250 + 1e-9).OK();
    ASSERT_TRUE(Exchange());
    EXPECT_FALSE(flags[0]);
    EXPECT_DOUBLE_EQ(rec.elevation, 250);
}

TEST_F(ContourElemsDialogs, TheLayoutsCarryTheValues)
{
    if (kWindows)
        GTEST_SKIP() << "the Windows layouts have no switch";
    user->Dialog(kCompact).TypeLong(17, 30).Switch(23);
    // The 30 typed into item 17 of the compact layout arrives in both constraint pen items here,
    // and the 6 typed here must reach the record along with it.
    user->Dialog(kExtended).ExpectLong(15, 30).ExpectLong(16, 30).TypeLong(11, 6).OK();
    ASSERT_TRUE(Exchange());
    EXPECT_EQ(rec.constraintPen, 30);
    EXPECT_EQ(rec.pointPen, 6);
    EXPECT_TRUE(flags[1]);
    EXPECT_TRUE(flags[2]);
}

TEST_F(ContourElemsDialogs, CancelKeepsTheRecord)
{
    user->Dialog(kCompact).TypeLong(12, 9).Cancel();
    // Cancel is reported as false, and the typed 9 is dropped.
    EXPECT_FALSE(Exchange());
    EXPECT_EQ(rec.pointPen, 4);
}

}  // namespace
