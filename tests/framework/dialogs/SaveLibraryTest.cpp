// Saving into a loaded library: the offered libraries and types, the extension rule, names
// that would leave the library folder, and the ends of the dialog.
#include "DialogsTestUtil.h"

#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "QM_File.h"
#include "SessionLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using kvtest::DialogSession;
using kvtest::Qm;
using kvtest::ScriptedUser;
using kvtest::Utf8;
using Type = QM_Dialog_SaveOnActiveLibrariesType;

constexpr short kDialog = 32752;
const char* const kObjectType = "Library Object (.GSM)";
// The popup entry is the type's description followed by its extension as a pattern, so a
// description that already names the extension shows it twice.
const char* const kObjectEntry = "Library Object (.GSM) (*.gsm)";

std::string Sep() { return std::string(1, kv::kPathSeparator); }

// Each test scripts the user's actions first and then calls SaveOnActiveLibraries, which blocks
// until the script ends the dialog. The fixture supplies a session with libraries on disk, the
// scripted user and the list of file types. Library and type positions in the popups count from 1.
class SaveLibraryTest : public ::testing::Test {
protected:
    DialogSession session;
    ScriptedUser user;
    QM_List<Type> types;

    void SetUp() override
    {
        // The project's embedded library stands first and is never offered; "Parks" takes
        // the first entry's place as the built-in library.
        AddFolder("Parks");
        AddFolder("Trees");
        // Registered like the others, but missing from the entries the tests expect: three folders
        // are added and two are offered.
        AddFolder("Store" + Sep() + "RFS");
        AddType(kObjectType, "gsm");
    }

    void AddFolder(const std::string& name)
    {
        // The name may hold backslashes as separators. They are turned into slashes for the disk
        // path, since elsewhere than on Windows a backslash would become part of a folder name.
        std::string disk = name;
        for (char& c : disk)
            if (c == '\\')
                c = '/';
        fs::create_directories(session.Root() / disk);
        const IO::Location loc = kvhost::lib::ToLocation(session.Root() / disk);
        // The folder has to exist before it is registered as a library.
        ASSERT_EQ(ACAPI_Environment_AddLibrary(&loc), NoError);
    }

    void AddType(const char* description, const char* extension)
    {
        // Types are appended, so the order of the AddType calls is the order of the popup entries.
        types.AddData(Type{Qm(description), Qm(extension)}, -1);
    }

    // Types the name, chooses a library and saves; the dialog must end.
    std::string SaveAs(const std::string& name, short library)
    {
        // The script has to be queued before the call below, because the dialog is modal and
        // control comes back only after it has closed.
        user->Dialog(kDialog).Type(4, name).ChoosePopUp(6, library).OK();
        QM_Location result;
        EXPECT_TRUE(QM_Dialog::SaveOnActiveLibraries(result, types, nullptr));
        return Utf8(result.path);
    }
};

TEST_F(SaveLibraryTest, OpensWithTextsLibrariesTypesAndTheProposedName)
{
    QM_Location proposed;
    // Just the last part of the proposed path reaches the name field: the folder "Work" is dropped
    // and "MyTree.gsm" is shown.
    proposed.Set(Qm(Sep() + "Work" + Sep() + "MyTree.gsm"));
    user->Dialog(kDialog)
        .ExpectTitle("Save as Library Part")
        .ExpectText(1, "Save")
        .ExpectText(2, "Cancel")
        .ExpectText(3, "Name:")
        .ExpectText(5, "Save Into:")
        .ExpectText(8, "If you are in Teamwork mode, we suggest you to save the result in the Built-in Library.")
        .ExpectText(9, "Type:")
        .ExpectText(4, "MyTree.gsm")
        .ExpectPopUp(6, {"Built-in Library", "Trees"}, 1)
        .ExpectPopUp(10, {kObjectEntry}, 1)
        .Cancel();
    QM_Location result;
    // A path set beforehand shows that Cancel leaves the caller's result alone instead of clearing
    // it.
    result.Set(Qm(Sep() + "untouched"));
    EXPECT_FALSE(QM_Dialog::SaveOnActiveLibraries(result, types, &proposed));
    EXPECT_EQ(Utf8(result.path), Sep() + "untouched");
}

TEST_F(SaveLibraryTest, WithoutProposedNameTheNameFieldIsEmpty)
{
    user->Dialog(kDialog).ExpectText(4, "").Cancel();
    QM_Location result;
    EXPECT_FALSE(QM_Dialog::SaveOnActiveLibraries(result, types, nullptr));
    EXPECT_EQ(result.path.length, 0u);
}

// One typed name and the file name it must be saved under.
struct ExtensionCase {
    const char* typed;
    const char* saved;
};

class SaveLibraryExtension : public SaveLibraryTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(SaveLibraryExtension, TheTypesExtensionIsAppendedOrReplacedUnlessItMatchesInAnyCase)
{
    // Entry 2 is "Trees", so the result is that folder plus the corrected file name.
    EXPECT_EQ(SaveAs(GetParam().typed, 2), Sep() + "Trees" + Sep() + GetParam().saved);
}

// Only the text after the last dot counts as the extension. "a..b" therefore becomes "a..gsm", and
// "Oak." gets no second dot. "Oak.GSM" already matches apart from case and keeps its spelling.
INSTANTIATE_TEST_SUITE_P(Names, SaveLibraryExtension,
                         ::testing::Values(ExtensionCase{"Oak", "Oak.gsm"}, ExtensionCase{"Oak.GSM", "Oak.GSM"},
                                           ExtensionCase{"Oak.txt", "Oak.gsm"}, ExtensionCase{"Oak.", "Oak.gsm"},
                                           ExtensionCase{"Old.Oak.gsm", "Old.Oak.gsm"},
                                           ExtensionCase{"a..b", "a..gsm"}));

TEST_F(SaveLibraryTest, TheFirstEntrySavesIntoTheFirstOfferedLibrary)
{
    // Entry 1 is shown as "Built-in Library" but stands for the real folder "Parks".
    EXPECT_EQ(SaveAs("Birch", 1), Sep() + "Parks" + Sep() + "Birch.gsm");
}

TEST_F(SaveLibraryTest, NamesThatWouldLeaveTheLibraryFolderKeepTheDialogOpen)
{
    // Both kinds of slash are tried on every platform, along with the bare dot names and a leading
    // separator.
    for (const char* name : {"..", ".", "../Oak", "..\\Oak", "sub/Oak", "sub\\Oak", "/Oak"}) {
        SCOPED_TRACE(name);
        // OK must not close the dialog here. The steps after it can run only while it is still
        // open, and they also check that the typed name was left unchanged.
        user->Dialog(kDialog).Type(4, name).ChoosePopUp(6, 2).OK().ExpectText(4, name).Cancel();
        QM_Location result;
        EXPECT_FALSE(QM_Dialog::SaveOnActiveLibraries(result, types, nullptr));
        EXPECT_EQ(result.path.length, 0u);
    }
    // From "Trees", "../Oak" would end up as Oak.gsm directly under the session root, so that
    // place is checked.
    EXPECT_FALSE(fs::exists(session.Root() / "Oak.gsm"));
}

TEST_F(SaveLibraryTest, AnEmptyNameOrNoTypeKeepsTheDialogOpen)
{
    // OK comes while the name is still empty; typing afterwards shows that the dialog is still
    // there.
    user->Dialog(kDialog).OK().Type(4, "Oak").Cancel();
    QM_Location result;
    EXPECT_FALSE(QM_Dialog::SaveOnActiveLibraries(result, types, nullptr));

    QM_List<Type> none;
    // With no types the popup is empty and its selection is 0, and even a good name isn't
    // accepted.
    user->Dialog(kDialog).ExpectPopUp(10, {}, 0).Type(4, "Oak").OK().Cancel();
    EXPECT_FALSE(QM_Dialog::SaveOnActiveLibraries(result, none, nullptr));
    EXPECT_EQ(result.path.length, 0u);
}

TEST_F(SaveLibraryTest, ChoosingATypeGivesTheShownNameItsExtension)
{
    AddType("Text file", "txt");
    // An empty name stays empty and doesn't turn into ".txt". "Oak.gsm" changes to "Oak.txt" and
    // back, while "Oak.GSM" is kept when the gsm type is chosen, since case is ignored. The last
    // choice is txt and no library was picked, so the file goes into entry 1 as "Oak.txt".
    user->Dialog(kDialog)
        .ExpectPopUp(10, {kObjectEntry, "Text file (*.txt)"}, 1)
        .ChoosePopUp(10, 2)
        .ExpectText(4, "")
        .Type(4, "Oak.gsm")
        .ChoosePopUp(10, 2)
        .ExpectText(4, "Oak.txt")
        .ChoosePopUp(10, 1)
        .ExpectText(4, "Oak.gsm")
        .Type(4, "Oak.GSM")
        .ChoosePopUp(10, 1)
        .ExpectText(4, "Oak.GSM")
        .ChoosePopUp(10, 2)
        .OK();
    QM_Location result;
    ASSERT_TRUE(QM_Dialog::SaveOnActiveLibraries(result, types, nullptr));
    EXPECT_EQ(Utf8(result.path), Sep() + "Parks" + Sep() + "Oak.txt");
}

TEST_F(SaveLibraryTest, WhenTheLibrariesCannotBeReadOnlyCancelEndsTheDialog)
{
    session.FailNext("ACAPI_Environment_GetLibraries", APIERR_GENERAL);
    // The failed query leaves the library popup empty with selection 0. OK then has no target
    // folder and leaves the dialog open, so Cancel has to end it.
    user->Dialog(kDialog).ExpectPopUp(6, {}, 0).Type(4, "Oak").OK().Cancel();
    QM_Location result;
    EXPECT_FALSE(QM_Dialog::SaveOnActiveLibraries(result, types, nullptr));
    EXPECT_EQ(result.path.length, 0u);
}

TEST_F(SaveLibraryTest, TheListIsRefilledEachTimeTheDialogOpens)
{
    user->Dialog(kDialog).ExpectPopUp(6, {"Built-in Library", "Trees"}, 1).Cancel();
    QM_Location result;
    EXPECT_FALSE(QM_Dialog::SaveOnActiveLibraries(result, types, nullptr));
    AddFolder("Shrubs");
    // "Shrubs" is the fourth folder registered but the third one offered, because "Store/RFS"
    // takes no place in the popup.
    EXPECT_EQ(SaveAs("Box", 3), Sep() + "Shrubs" + Sep() + "Box.gsm");
}

TEST_F(SaveLibraryTest, TheCloseBoxEndsTheDialogWithoutResult)
{
    // The close box counts as Cancel, even with a valid name typed.
    user->Dialog(kDialog).Type(4, "Oak").Click(DG_CLOSEBOX);
    QM_Location result;
    EXPECT_FALSE(QM_Dialog::SaveOnActiveLibraries(result, types, nullptr));
    EXPECT_EQ(result.path.length, 0u);
}

}  // namespace
