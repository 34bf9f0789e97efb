// The dam button of the macOS variant: its notice, closed by the user, changes nothing.
#include "AddonSession.h"
#include "Main.h"
#include "Project.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

namespace {

TEST(MainDams, TheNoticeIsShownAndChangesNothing)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    const std::size_t elements = kvhost::AllElements().size(), undo = kvhost::UndoDepth();
    user->Dialog(32563).OK();
    gMain.Dams();
    EXPECT_EQ(kvhost::AllElements().size(), elements);
    EXPECT_EQ(kvhost::UndoDepth(), undo);
}

}  // namespace
