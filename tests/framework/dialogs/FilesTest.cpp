// The system file dialogs through QM_Dialog: filters, title, start folder, proposed name.
#include "DialogsTestUtil.h"

#include "QM_File.h"

#include <gtest/gtest.h>

namespace {

using kvhost::FileDialogRequest;
using kvtest::DialogSession;
using kvtest::Qm;
using kvtest::ScriptedUser;
using kvtest::Utf8;

std::string Sep() { return std::string(1, kv::kPathSeparator); }

QM_Location Loc(const std::string& path)
{
    QM_Location l;
    l.Set(Qm(path));
    return l;
}

TEST(QM_Dialog_Files, SaveShortFormWithoutSeparatorProposesTheNameOnly)
{
    DialogSession session;
    ScriptedUser user;
    user->ChooseFiles({"/Export/points.txt"}, 0, [](const FileDialogRequest& r) {
        EXPECT_EQ(r.kind, FileDialogRequest::Save);
        EXPECT_EQ(r.proposedName, "No Title");
        EXPECT_EQ(r.folder, "");
        EXPECT_EQ(r.title, "Export points");
        EXPECT_EQ(r.filters, (std::vector<std::string>{"Text file"}));
    });
    QM_Location result;
    ASSERT_TRUE(QM_Dialog::SaveFile(result, Qm("Text file"), Qm("txt"), QM_Long(FourCC("TEXT")), Qm("Export points"),
                                    Qm("No Title")));
    EXPECT_EQ(Utf8(result.path).substr(Utf8(result.path).size() - 10), "points.txt");
}

TEST(QM_Dialog_Files, SaveShortFormSplitsAtTheLastSeparatorAfterDroppingATrailingOne)
{
    DialogSession session;
    ScriptedUser user;
    const std::string proposed = Sep() + "Work" + Sep() + "Site" + Sep();
    user->ChooseFiles({"/Work/Site.txt"}, 0, [](const FileDialogRequest& r) {
        EXPECT_EQ(r.proposedName, "Site");
        EXPECT_NE(r.folder.find("Work"), std::string::npos);
        EXPECT_EQ(r.folder.find("Site"), std::string::npos);
    });
    QM_Location result;
    EXPECT_TRUE(QM_Dialog::SaveFile(result, Qm("Text file"), Qm("txt"), 0, QM_String(), Qm(proposed)));
    user->CancelFileDialog([](const FileDialogRequest& r) { EXPECT_EQ(r.title, ""); });
    QM_Location kept = Loc(Sep() + "keep");
    EXPECT_FALSE(QM_Dialog::SaveFile(kept, Qm("Text file"), Qm("txt"), 0, QM_String(), QM_String()));
    EXPECT_EQ(Utf8(kept.path), Sep() + "keep");
}

TEST(QM_Dialog_Files, OpenFilesReplacesTheListOnlyWhenConfirmed)
{
    DialogSession session;
    ScriptedUser user;
    QM_List<QM_Location> files;
    files.AddData(Loc(Sep() + "old"), -1);
    user->CancelFileDialog();
    EXPECT_FALSE(QM_Dialog::OpenFiles(files, nullptr, Qm("Import"), nullptr, nullptr));
    ASSERT_EQ(files.count, 1);
    user->ChooseFiles({"/a.txt", "/b.txt"}, 1, [](const FileDialogRequest& r) {
        EXPECT_EQ(r.kind, FileDialogRequest::OpenFiles);
        EXPECT_TRUE(r.filters.empty());
    });
    QM_Long filter = -1;
    EXPECT_TRUE(QM_Dialog::OpenFiles(files, nullptr, Qm("Import"), nullptr, &filter));
    ASSERT_EQ(files.count, 2);
    EXPECT_NE(Utf8((*files.handle)[0].path).find("a.txt"), std::string::npos);
    EXPECT_NE(Utf8((*files.handle)[1].path).find("b.txt"), std::string::npos);
    EXPECT_EQ(filter, 1);
}

TEST(QM_Dialog_Files, OpenFileShortAndGeneralForms)
{
    DialogSession session;
    ScriptedUser user;
    const QM_Location start = Loc(Sep() + "Survey");
    user->ChooseFiles({"/Survey/p.xyz"}, 0, [](const FileDialogRequest& r) {
        EXPECT_EQ(r.kind, FileDialogRequest::OpenFile);
        EXPECT_NE(r.folder.find("Survey"), std::string::npos);
        EXPECT_EQ(r.filters, (std::vector<std::string>{"Points"}));
    });
    QM_Location result;
    EXPECT_TRUE(QM_Dialog::OpenFile(result, "Points", "xyz", 0, Qm("Open"), &start));
    EXPECT_NE(Utf8(result.path).find("p.xyz"), std::string::npos);
    user->CancelFileDialog();
    QM_Location untouched = Loc(Sep() + "x");
    EXPECT_FALSE(QM_Dialog::OpenFile(untouched, nullptr, QM_String(), nullptr, nullptr));
    EXPECT_EQ(Utf8(untouched.path), Sep() + "x");
}

}  // namespace
