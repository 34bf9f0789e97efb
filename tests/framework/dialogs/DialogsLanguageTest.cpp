// The language dialog, the run-time menu item text and the curve segmentation dialog.
#include "DialogsTestUtil.h"

#include "QM_AddonSettings.h"
#include "QM_Language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using kvtest::DialogSession;
using kvtest::Qm;
using kvtest::ScriptedUser;

// The language stored in the settings file, -1 when none is stored.
int StoredLanguage()
{
    const QM_LanguageIndex current = gQM_Language;
    const bool found = QM_Language_Read(true);
    const int stored = found ? int(gQM_Language) : -1;
    gQM_Language = current;
    return stored;
}

TEST(QM_Dlg_Language, OpensOnTheCurrentLanguageAndOkWithoutChangeWritesNothing)
{
    DialogSession session;
    ScriptedUser user;
    user->Dialog(32734)
        .ExpectTitle("KorvanePlus")
        .ExpectText(1, "OK")
        .ExpectText(2, "Cancel")
        .ExpectText(6, "To enable the selected language, start the CAD application again.")
        .ExpectListRows(3, {{""}, {""}, {""}, {""}, {""}, {""}, {""}})
        .ExpectSelectedRow(3, 2)
        .Check([](short d) {
            EXPECT_EQ(DGGetFocus(d), DG_NO_ITEM);
            EXPECT_EQ(kvhost::dg::FindItem(d, 3)->rows[3].icons[0], 32761);
            EXPECT_EQ(kvhost::dg::FindItem(d, 3)->rowHeight, 30);
        })
        .OK();
    EXPECT_TRUE(QM_Dlg_Language(Qm("ignored title")));
    EXPECT_EQ(gQM_Language, 1);
    EXPECT_EQ(StoredLanguage(), -1);
}

TEST(QM_Dlg_Language, TryingGermanThenCancelShowsGermanAndRestores)
{
    DialogSession session;
    ScriptedUser user;
    user->Dialog(32734)
        .ClickRow(3, 4)
        .ExpectText(2, "Abbrechen")
        .ExpectText(6, "Um die gewählte Sprache zu aktivieren, starten Sie die CAD-Anwendung neu.")
        .Check([](short) { EXPECT_EQ(gQM_Language, 3); })
        .Cancel();
    EXPECT_FALSE(QM_Dlg_Language(QM_String()));
    EXPECT_EQ(gQM_Language, 1);
    EXPECT_EQ(StoredLanguage(), -1);
}

TEST(QM_Dlg_Language, BackToTheFirstLanguageBeforeOkWritesNothing)
{
    DialogSession session;
    ScriptedUser user;
    gQM_Language = 2;
    user->Dialog(32734).ClickRow(3, 5).ClickRow(3, 3).OK();
    EXPECT_TRUE(QM_Dlg_Language(QM_String()));
    EXPECT_EQ(gQM_Language, 2);
    EXPECT_EQ(StoredLanguage(), -1);
}

TEST(QM_Dlg_Language, OkWithAnotherLanguageStoresIt)
{
    DialogSession session;
    ScriptedUser user;
    user->Dialog(32734).ClickRow(3, 4).OK();
    EXPECT_TRUE(QM_Dlg_Language(QM_String()));
    EXPECT_EQ(gQM_Language, 3);
    EXPECT_EQ(StoredLanguage(), 3);
}

// A suite settings file that cannot be read (here: too large) is protected
// from the save, so the choice cannot be stored: the user is told.
TEST(QM_Dlg_Language, AFailedSaveIsReportedToTheUser)
{
    DialogSession session;
    ScriptedUser user;
    QM_AddonSettings_Unload();
    const std::filesystem::path suite = session.Root() / "UserSettings" / "Tessaplug.cfg";
    std::filesystem::create_directories(suite.parent_path());
    std::ofstream(suite, std::ios::binary) << std::string(kQM_SettingsMaxBytes + 1, 'x');
    gQM_Language = 1;
    user->Dialog(32734).ClickRow(3, 4).OK();
    user->Alert(1, "Die gewählte Sprache konnte nicht gespeichert werden");  // in the language chosen
    EXPECT_TRUE(QM_Dlg_Language(QM_String()));
    EXPECT_EQ(gQM_Language, 3);
    EXPECT_EQ(std::filesystem::file_size(suite), kQM_SettingsMaxBytes + 1);
    QM_AddonSettings_Unload();
}

TEST(QM_Dlg_Language, AnAbortedDialogKeepsTheFormerLanguage)
{
    DialogSession session;
    ScriptedUser user;
    user->Dialog(32734).ClickRow(3, 1).Check([](short) { DGAbortModalDialog(); });
    EXPECT_FALSE(QM_Dlg_Language(QM_String()));
    EXPECT_EQ(gQM_Language, 1);
}

TEST(QM_Menu_SetText, SetsTheItemsTextAndPassesTheHostsResult)
{
    DialogSession session;
    EXPECT_EQ(QM_Menu_SetText(32500, 3, Qm("Hide KorvanePlus Palette")), NoError);
    API_MenuItemRef ref{32500, 3};
    GS::UniString text;
    ASSERT_EQ(kvhost::dg::MenuItemText(&ref, &text), NoError);
    EXPECT_EQ(text.ToUTF8(), "Hide KorvanePlus Palette");
    EXPECT_EQ(QM_Menu_SetText(32500, 3, QM_String()), NoError);
    ASSERT_EQ(kvhost::dg::MenuItemText(&ref, &text), NoError);
    EXPECT_TRUE(text.IsEmpty());
    session.FailNext("ACAPI_Interface_SetMenuItemText", APIERR_GENERAL);
    EXPECT_EQ(QM_Menu_SetText(32500, 3, Qm("x")), APIERR_GENERAL);
}

// --- Curve segmentation ---------------------------------------------------------------------

short RunSegmentation(QM_Dialog_ArcSegmentationData& data)
{
    return DGModalDialog(ACAPI_GetOwnResModule(), 32744, ACAPI_GetOwnResModule(), &QM_Dialog_ArcSegmentationCallBack,
                         DGUserData(reinterpret_cast<intptr_t>(&data)));
}

TEST(QM_Dialog_ArcSegmentation, ShowsTheRecordAndOkTakesTheFields)
{
    DialogSession session;
    ScriptedUser user;
    QM_Dialog_ArcSegmentationData data{24, 2.5, 8, false, true};
    user->Dialog(32744)
        .ExpectTitle("Curve segmentation settings")
        .ExpectText(3, "Curved side segmentation")
        .ExpectText(4, "Segments along arc:")
        .ExpectText(8, "Segments along arc with radius of less than:")
        .ExpectText(13, "use for all the objects")
        .ExpectLong(6, 24)
        .ExpectLong(12, 8)
        .ExpectReal(10, 2.5)
        .ExpectVisible(13, true)
        .TypeLong(6, 1)  // below the layout's range
        .TypeLong(12, 40)
        .TypeReal(10, 0.75)
        .Tick(13)
        .OK();
    EXPECT_EQ(RunSegmentation(data), 1);
    EXPECT_EQ(data.segments, 2);
    EXPECT_EQ(data.smallSegments, 40);
    EXPECT_DOUBLE_EQ(data.radiusLimit, 0.75);
    EXPECT_TRUE(data.useForAll);
}

TEST(QM_Dialog_ArcSegmentation, CancelLeavesTheRecordUnchanged)
{
    DialogSession session;
    ScriptedUser user;
    QM_Dialog_ArcSegmentationData data{24, 2.5, 8, true, true};
    user->Dialog(32744).TypeLong(6, 99).Tick(13).Cancel();
    EXPECT_EQ(RunSegmentation(data), 2);
    EXPECT_EQ(data.segments, 24);
    EXPECT_EQ(data.smallSegments, 8);
    EXPECT_EQ(data.radiusLimit, 2.5);
    EXPECT_TRUE(data.useForAll);
    EXPECT_TRUE(data.showUseForAll);
}

TEST(QM_Dialog_ArcSegmentation, HiddenCheckBoxCarriesUseForAllThrough)
{
    DialogSession session;
    ScriptedUser user;
    for (bool useForAll : {false, true}) {
        QM_Dialog_ArcSegmentationData data{36, 1.0, 12, useForAll, false};
        user->Dialog(32744).ExpectVisible(13, false).ExpectChecked(13, useForAll).OK();
        EXPECT_EQ(RunSegmentation(data), 1);
        EXPECT_EQ(data.useForAll, useForAll);
    }
}

}  // namespace
