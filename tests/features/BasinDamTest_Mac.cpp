// The dam placeholder of the macOS variant: a notice with OK alone.
#include "DialogsDam_Mac.h"

#include "AddonSession.h"
#include "DialogModel.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

namespace {

constexpr short kDam = 32563;

TEST(CDamDlg, OnlyOKEndsItWithTrue)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    user->Dialog(kDam).ExpectText(4, "WORK IN PROGRESS!").ExpectVisible(2, false).OK();
    CDamDlg ok;
    EXPECT_TRUE(ok.ShowDialog());
    EXPECT_EQ(ok.dialogId, 0);
    // A click on any other item aborts it.
    user->Dialog(kDam).Click(3);
    CDamDlg other;
    EXPECT_FALSE(other.ShowDialog());
    // Cancel, hidden from the user, still ends it without OK.
    EXPECT_EQ(other.MsgClick(2), 2);
    EXPECT_EQ(other.MsgClick(1), 1);
}

}  // namespace
