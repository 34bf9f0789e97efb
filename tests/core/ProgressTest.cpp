// The process window's opening and phases, and the phase title "No Title" in every language.
#include "Utils.h"

#include "AddonSession.h"
#include "DialogModel.h"
#include "QmText.h"

#include "QM_Language.h"
#include "QM_String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const kvhost::dg::ProcessWindow& Window() { return kvhost::dg::Dialogs().process; }

}  // namespace

TEST(Progress, InitPrgOpensTheWindowTitledWithTheProductName)
{
    kvtest::AddonSession s;
    short phases = 3;
    InitPrg(phases);
    EXPECT_TRUE(Window().open);
    EXPECT_EQ(Window().title.ToUTF8(), "KorvanePlus");
    EXPECT_EQ(Window().phases, 3);

    QM_String title = kvtest::Qm("Reading...");
    int maximum = 40;
    SetPrgPhase(title, maximum);
    QM_String none;  // no text at all
    int other = 7;
    SetPrgPhase(none, other);
    ASSERT_EQ(Window().phaseTitles.size(), 2u);
    EXPECT_EQ(Window().phaseTitles[0].ToUTF8(), "Reading...");
    EXPECT_EQ(Window().phaseTitles[1].ToUTF8(), "");
    EXPECT_EQ(Window().phase, 2);
    EXPECT_EQ(Window().maxValue, 7);
}

TEST(Progress, AWindowTheHostRefusesLeavesTheWorkWithoutOne)
{
    kvtest::AddonSession s;
    s.FailNext("ACAPI_Interface_InitProcessWindow", APIERR_GENERAL);
    short phases = 1;
    InitPrg(phases);
    QM_String title = kvtest::Qm("Creation...");
    int maximum = 5;
    SetPrgPhase(title, maximum);
    EXPECT_FALSE(Window().open);
    EXPECT_TRUE(Window().phaseTitles.empty());
}

struct TitleCase {
    QM_LanguageIndex language;
    const char* text;
};

TEST(Progress, ThePhaseTitleNoTitleInSevenLanguages)
{
    kvtest::AddonSession s;
    const TitleCase cases[] = {{0, "Senza titolo"}, {1, "No Title"},     {2, "Sans titre"},  {3, "Ohne Titel"},
                               {4, "Sin título"},   {5, "タイトルなし"}, {6, "Без названия"}};
    for (const TitleCase& c : cases)
        EXPECT_EQ(kvtest::Utf8(QM_Resource_GetString(short(32540 + c.language), 4, false)), c.text) << c.language;
}
