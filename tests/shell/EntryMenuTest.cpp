// The add-on loaded as the host loads it, in each of its seven languages: the menu it
// registers, what each item does, and the language object the language choice updates.
#include "AddonSession.h"
#include "ScriptedUser.h"

#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "DialogModel.h"
#include "LibParts.h"
#include "Main.h"
#include "Menu.h"
#include "ObjectLP.h"
#include "Project.h"
#include "QM_BuildVariant.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_Library.h"
#include "SHPFile.h"
#include "Script.h"
#include "SessionLibrary.h"
#include "ToolsPlt.h"
#include "Utils.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Item 2's text in each language's menu, as the main palette sets it.
const char* const kLanguageItem[kQM_LanguageCount] = {
    "Lingua", "Language", "Langue", "Sprache",
    "Idioma", "言語",     "Язык",
};
const char* const kPaletteItemEnglish = "Show KorvanePlus Palette";
// Item 1 while the palette shows, in each language.
const char* const kHideItem[kQM_LanguageCount] = {
    "Nascondi palette KorvanePlus",   "Hide KorvanePlus Palette",   "Masquer la palette KorvanePlus",
    "KorvanePlus-Palette ausblenden", "Ocultar paleta KorvanePlus", "KorvanePlusパレットを隠す",
    "Скрыть палитру KorvanePlus",
};

bool Load()
{
    API_EnvirParams envir;
    envir.serverInfo.releaseNumber = kv::kHostRelease;
    return CheckEnvironment(&envir) == APIAddon_Preload && RegisterInterface() == NoError &&
           Initialize() == NoError;
}

std::string ItemText(short menu, Int32 item)
{
    const API_MenuItemRef ref{menu, item};
    GS::UniString text;
    EXPECT_EQ(kvhost::dg::MenuItemText(&ref, &text), NoError);
    return text.ToUTF8();
}

// The language the language object was last given; 0 when it cannot be read.
short LocalizatorLanguage()
{
    const QM_Long index = QM_LibPart::Index(LibPartName(LibParts::Localizator), APILib_ObjectID);
    API_AddParType** params = nullptr;
    short value = 0;
    if (index > 0 && QM_LibPart::Params(index, &params, nullptr, nullptr, nullptr)) {
        LocalizatorLP language;
        language.Bind(params);
        if (!language.ShrtPar(value, 3, 0))
            value = 0;
    }
    ACAPI_DisposeAddParHdl(&params);
    return value;
}

// The language stored in the settings file, -1 when none is.
int StoredLanguage()
{
    const QM_LanguageIndex current = gQM_Language;
    const int stored = QM_Language_Read(true) ? int(gQM_Language) : -1;
    gQM_Language = current;
    return stored;
}

void RemovePart(const char* name)
{
    std::error_code ec;
    const auto file = kvhost::lib::AddonFolder() / "QVW_Library" / (std::string(name) + ".gsm");
    ASSERT_TRUE(std::filesystem::remove(file, ec)) << file;
}

// A session in which the language `GetParam()` is stored before the add-on loads.
class InLanguage : public ::testing::TestWithParam<int> {
protected:
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    short menu = 0;

    void SetUp() override
    {
        gQM_Language = QM_LanguageIndex(GetParam());
        ASSERT_TRUE(QM_Language_Write());
        gQM_Language = kQM_English;
        menu = short(kMenuStrings + GetParam());
    }
    void TearDown() override { EXPECT_EQ(FreeData(), NoError); }
};

TEST_P(InLanguage, RegistersThatLanguagesMenuWithItsTexts)
{
    ASSERT_TRUE(Load());
    EXPECT_EQ(gQM_Language, GetParam());
    EXPECT_EQ(kvhost::user::OnlyRegisteredMenu(), menu);
    EXPECT_EQ(ItemText(menu, 2), kLanguageItem[GetParam()]);
    if (GetParam() == kQM_English) {
        EXPECT_EQ(ItemText(menu, 1), kPaletteItemEnglish);
    }
    // The other languages' menus are not there for the user.
    kvtest::FailureCollector failures;
    EXPECT_FALSE(kvhost::user::ChooseMenuItem(short(kMenuStrings + (GetParam() + 1) % kQM_LanguageCount), 3));
    EXPECT_EQ(failures.messages.size(), 1u);
}

TEST_P(InLanguage, AboutOpensTheInformationDialog)
{
    ASSERT_TRUE(Load());
    user->Dialog(32529).OK();
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 3));
    EXPECT_TRUE(session.GetJournal().Contains("ACAPI_KeepInMemory"));
}

TEST_P(InLanguage, AnotherLanguagesHandlerIgnoresTheChoice)
{
    ASSERT_TRUE(Load());
    APIMenuCommandProc* const handlers[] = {MenuCommandHandler_ITA, MenuCommandHandler_INT, MenuCommandHandler_FRA,
                                            MenuCommandHandler_GER, MenuCommandHandler_ESP, MenuCommandHandler_JAP,
                                            MenuCommandHandler_RUS};
    API_MenuParams params{};
    params.menuItemRef = {menu, 3};
    gNFixParams = -1;
    // The About item, had it been taken, would open a dialog nobody expects.
    EXPECT_EQ(handlers[(GetParam() + 1) % kQM_LanguageCount](&params), NoError);
    EXPECT_FALSE(session.GetJournal().Contains("ACAPI_KeepInMemory"));
    EXPECT_EQ(gNFixParams, -1);
    user->Dialog(32529).OK();
    EXPECT_EQ(handlers[GetParam()](&params), NoError);
}

// The operator layer's flags; the opening of the palette hides it.
UInt32 OperatorLayerFlags()
{
    API_Attribute layer{};
    layer.header.typeID = API_LayerID;
    layer.header.index = gLayer.GetIdx(0);
    EXPECT_EQ(ACAPI_Attribute_Get(&layer), NoError);
    return layer.header.flags;
}

void ShowOperatorLayer()
{
    API_Attribute layer{};
    layer.header.typeID = API_LayerID;
    layer.header.index = gLayer.GetIdx(0);
    ASSERT_EQ(ACAPI_Attribute_Get(&layer), NoError);
    layer.header.flags &= ~APILay_Hidden;
    ASSERT_EQ(ACAPI_Attribute_Modify(&layer, nullptr), NoError);
}

TEST_P(InLanguage, PaletteItemOpensFromClosedAndOnlyTogglesWhenOpen)
{
    ASSERT_TRUE(Load());
    ASSERT_TRUE(gCToolsPltClose);
    const std::string showText = ItemText(menu, 1);
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 1));
    EXPECT_FALSE(gCToolsPltClose);
    ASSERT_EQ(gCToolsPlt.dialogId, 32400) << "the main palette's own layout is open";
    EXPECT_TRUE(DGIsModelessDialogVisible(gCToolsPlt.dialogId));
    EXPECT_EQ(ItemText(menu, 1), kHideItem[GetParam()]);
    EXPECT_GT(gNFixParams, 0);  // the first choice read GIS_SUBTYPE
    EXPECT_TRUE(session.GetJournal().Contains("ACAPI_Attribute_Create"));
    EXPECT_NE(OperatorLayerFlags() & APILay_Hidden, 0u);
    // Open: only shown or hidden, nothing of the opening runs again.
    ShowOperatorLayer();
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 1));
    EXPECT_FALSE(gCToolsPltClose);
    EXPECT_EQ(ItemText(menu, 1), showText);
    EXPECT_EQ(OperatorLayerFlags() & APILay_Hidden, 0u);
    // Closed with the project, the next choice opens it again from the start.
    kvhost::CloseProject();
    EXPECT_TRUE(gCToolsPltClose);
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 1));
    EXPECT_FALSE(gCToolsPltClose);
    EXPECT_NE(OperatorLayerFlags() & APILay_Hidden, 0u);
}

// However the palette is closed, item 1 offers to show it again and choosing it opens it.
TEST_P(InLanguage, EveryCloseOfThePaletteSetsTheShowText)
{
    ASSERT_TRUE(Load());
    const std::string showText = ItemText(menu, 1);
    ASSERT_EQ(NoError, kvhost::SaveProject("other.json"));
    const std::vector<std::pair<const char*, std::function<void()>>> closes{
        {"the host's close message", [] { ASSERT_TRUE(kvhost::user::PaletteMessage(32400, APIPalMsg_ClosePalette)); }},
        {"the project closed", [] { kvhost::CloseProject(); }},
        {"another project opened", [] { ASSERT_EQ(NoError, kvhost::OpenProject("other.json")); }},
    };
    for (const auto& [how, close] : closes) {
        SCOPED_TRACE(how);
        EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 1));
        ASSERT_TRUE(DGIsDialogOpen(32400));
        ASSERT_EQ(ItemText(menu, 1), kHideItem[GetParam()]);
        close();
        EXPECT_FALSE(DGIsDialogOpen(32400));
        EXPECT_TRUE(gCToolsPltClose);
        EXPECT_EQ(ItemText(menu, 1), showText);
    }
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 1));
    EXPECT_TRUE(DGIsModelessDialogVisible(32400));
    EXPECT_EQ(ItemText(menu, 1), kHideItem[GetParam()]);
}

TEST_P(InLanguage, WithoutThePreferencesPartTheMenuDoesNothing)
{
    RemovePart(LibPartName(LibParts::Prefs));
    ASSERT_TRUE(Load());
    gNFixParams = -1;
    // The lookup asks for the library that holds the part; the user has none to give.
    user->CancelFolderDialog();
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 3));  // no dialog opens
    user->CancelFolderDialog();
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 1));
    EXPECT_TRUE(gCToolsPltClose);
    EXPECT_EQ(gNFixParams, -1);
    EXPECT_FALSE(session.GetJournal().Contains("ACAPI_KeepInMemory"));
}

TEST_P(InLanguage, WithoutTheGISSubtypeNoFixedParameters)
{
    RemovePart("GIS_SUBTYPE");
    ASSERT_TRUE(Load());
    gNFixParams = -1;
    user->Dialog(32529).OK();
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 3));
    EXPECT_EQ(gNFixParams, 0);
}

TEST_P(InLanguage, LanguageDialogCancelOrSameLanguageWritesNothing)
{
    ASSERT_TRUE(Load());
    const int row = GetParam() + 1;
    const int other = (GetParam() + 3) % kQM_LanguageCount;
    user->Dialog(32734).ClickRow(3, short(other + 1)).Cancel();
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 2));
    // The first choice told the language object nothing: the language had not changed.
    const short objectLanguage = LocalizatorLanguage();
    user->Dialog(32734).ClickRow(3, short(row)).OK();
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 2));
    EXPECT_EQ(gQM_Language, GetParam());
    EXPECT_EQ(StoredLanguage(), GetParam());
    EXPECT_EQ(LocalizatorLanguage(), objectLanguage);
}

TEST_P(InLanguage, LanguageDialogNewLanguageIsStoredAndToldToTheLanguageObject)
{
    ASSERT_TRUE(Load());
    const int other = (GetParam() + 3) % kQM_LanguageCount;
    user->Dialog(32734).ClickRow(3, short(other + 1)).OK();
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 2));
    EXPECT_EQ(gQM_Language, other);
    EXPECT_EQ(StoredLanguage(), other);
    EXPECT_EQ(LocalizatorLanguage(), other + 1);
    // The registered menu keeps its language until the host starts again; its texts follow.
    EXPECT_EQ(kvhost::user::OnlyRegisteredMenu(), menu);
    EXPECT_EQ(ItemText(menu, 2), kLanguageItem[other]);
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(menu, 1));
    EXPECT_EQ(ItemText(menu, 1), kHideItem[other]);
}

INSTANTIATE_TEST_SUITE_P(SevenLanguages, InLanguage, ::testing::Range(0, kQM_LanguageCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(QM_Language_Suffix(info.param).ToCStr(QM_String::Application).bytes);
                         });

TEST(UpdLocalizator, WritesOnlyOnAChange)
{
    kvtest::AddonSession session;
    ASSERT_TRUE(QM_Library::Load(true));
    gQM_Language = 3;
    Main::UpdLocalizator(3);
    EXPECT_FALSE(session.GetJournal().Contains("ACAPI_LibPart_UpdateSection"));
    const short before = LocalizatorLanguage();
    Main::UpdLocalizator(1);
    EXPECT_EQ(LocalizatorLanguage(), 4);
    EXPECT_NE(before, 4);
    EXPECT_EQ(session.GetJournal().Count("ACAPI_Automate_Rebuild"), 1u);
}

TEST(UpdLocalizator, ARefusedUpdateStillRebuilds)
{
    kvtest::AddonSession session;
    ASSERT_TRUE(QM_Library::Load(true));
    gQM_Language = 5;
    session.FailNext("ACAPI_LibPart_UpdateSection", APIERR_GENERAL);
    Main::UpdLocalizator(1);
    EXPECT_NE(LocalizatorLanguage(), 6);
    EXPECT_EQ(session.GetJournal().Count("ACAPI_Automate_Rebuild"), 1u);
}

TEST(UpdLocalizator, WithoutTheLanguageObjectStopsSilently)
{
    kvtest::AddonSession session;  // the add-on's library is not loaded
    gQM_Language = 5;
    Main::UpdLocalizator(1);
    EXPECT_FALSE(session.GetJournal().Contains("ACAPI_LibPart_UpdateSection"));
    EXPECT_FALSE(session.GetJournal().Contains("ACAPI_Automate_Rebuild"));
}

}  // namespace
