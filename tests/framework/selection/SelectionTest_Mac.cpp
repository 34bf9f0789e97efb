// The floor-plan parents of a section window's selection and the photorendered picture.
#include "AddonSession.h"
#include "ElementFixtures.h"
#include "Journal.h"
#include "Project.h"
#include "QM_Selection.h"
#include "View3D.h"

#include "API/Selection.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using kvtest::CurrentDb;

namespace {

fs::path RenderFolder() { return kvhost::CurrentSession().Root() / "Temp" / "Glimmerfold"; }

struct SectionSetup {
    API_Guid hot, obj12, obj5, cutHot, cutObj12, cutObj5;
    Int32 section;
};

SectionSetup MakeSection()
{
    SectionSetup s{};
    s.hot = kvtest::MakeHotspot(0, 0);
    s.obj12 = kvtest::MakeObject(12);
    s.obj5 = kvtest::MakeObject(5);
    s.section = kvhost::AddViewWindow(APIWind_SectionID, "S-1");
    EXPECT_EQ(NoError, kvhost::AddSectionElement(s.section, s.hot, &s.cutHot));
    EXPECT_EQ(NoError, kvhost::AddSectionElement(s.section, s.obj12, &s.cutObj12));
    EXPECT_EQ(NoError, kvhost::AddSectionElement(s.section, s.obj5, &s.cutObj5));
    EXPECT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, s.section));
    kvhost::UserSelect({s.cutObj5, s.cutHot, s.cutObj12}, true);
    return s;
}

std::vector<API_Guid> GuidsOf(QM_Selection const& s)
{
    std::vector<API_Guid> out;
    for (QM_Long i = 0; i < s.fElements.count; ++i)
        out.push_back((*s.fHeads.handle)[i].guid);
    return out;
}

}  // namespace

TEST(Get2DSelected, GivesTheParentsOfSectionElements)
{
    kvtest::AddonSession session;
    const SectionSetup s = MakeSection();
    QM_Selection sel;
    ASSERT_TRUE(sel.Get2DSelected(true, API_ZombieElemID, false, -1));
    EXPECT_EQ(GuidsOf(sel), (std::vector<API_Guid>{s.obj5, s.hot, s.obj12}));
    EXPECT_EQ(CurrentDb(), APIWind_SectionID);
    // Parents without a library part pass the part filter here.
    ASSERT_TRUE(sel.Get2DSelected(true, API_ZombieElemID, false, 12));
    EXPECT_EQ(GuidsOf(sel), (std::vector<API_Guid>{s.hot, s.obj12}));
    ASSERT_TRUE(sel.Get2DSelected(true, API_ObjectID, false, -1));
    EXPECT_EQ(GuidsOf(sel), (std::vector<API_Guid>{s.obj5, s.obj12}));
}

TEST(Get2DSelected, OutsideSectionsItIsTheSelection)
{
    kvtest::AddonSession session;
    const API_Guid a = kvtest::MakeHotspot(0, 0);
    kvhost::UserSelect({a}, true);
    QM_Selection sel;
    ASSERT_TRUE(sel.Get2DSelected(true, API_ZombieElemID, false, -1));
    EXPECT_EQ(GuidsOf(sel), (std::vector<API_Guid>{a}));
}

TEST(Get2DSelected, RefusalsRestoreTheDatabase)
{
    kvtest::AddonSession session;
    const SectionSetup s = MakeSection();
    QM_Selection sel;
    for (const char* service : {"ACAPI_Database_GetFrontWindow", "ACAPI_Selection_Get",
                                "ACAPI_Database_GetCurrentDatabase"}) {
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(sel.Get2DSelected(true, API_ZombieElemID, false, -1)) << service;
        EXPECT_EQ(CurrentDb(), APIWind_SectionID);
    }
    // The fourth read is the first parent: refused, the database is restored.
    session.FailNext("ACAPI_Element_Get", APIERR_GENERAL, 3);
    EXPECT_FALSE(sel.Get2DSelected(true, API_ZombieElemID, false, -1));
    EXPECT_EQ(CurrentDb(), APIWind_SectionID);
    session.FailNext("ACAPI_Database_ChangeCurrentDatabase", APIERR_GENERAL, 1);
    EXPECT_FALSE(sel.Get2DSelected(true, API_ZombieElemID, false, -1));
    (void)s;
}

TEST(Photorender, AnUnknownFileTypeOnlyMakesTheFolder)
{
    kvtest::AddonSession session;
    API_PictureHandle pict{};
    const std::size_t journal = session.GetJournal().Entries().size();
    EXPECT_FALSE(QM_Selection::GetPhotorenderingImage(pict, API_FTypeID(27), nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, false));
    EXPECT_TRUE(fs::is_directory(RenderFolder()));
    for (std::size_t i = journal; i < session.GetJournal().Entries().size(); ++i)
        EXPECT_NE(session.GetJournal().Entries()[i].service, "ACAPI_Automate_ChangeWindow");
}

TEST(Photorender, RendersTheSelectionAndRestoresEverything)
{
    kvtest::AddonSession session;
    const API_Guid a = kvtest::MakeHotspot(0, 0), b = kvtest::MakeHotspot(1, 0);
    kvtest::MakeHotspot(2, 0);
    kvhost::UserSelect({a, b}, true);
    API_3DStyle styleBefore{};
    ASSERT_EQ(NoError, ACAPI_Environment_Get3DStyle(&styleBefore));
    API_RendImage imageBefore{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetRendImageSets(&imageBefore));

    API_RendImage image{8, 4, {0, 0, 1}};
    API_3DStyle style{0, false, {}, {1, 0, 0}};
    API_PictureHandle pict{};
    const Int32 renders = kvhost::RenderCount();
    ASSERT_TRUE(QM_Selection::GetPhotorenderingImage(pict, APIFType_PNGFile, nullptr, nullptr, nullptr, &image,
                                                     &style, false));
    EXPECT_EQ(kvhost::RenderCount(), renders + 1);
    ASSERT_NE(pict.pictHdl, nullptr);
    EXPECT_GT(BMGetHandleSize(pict.pictHdl), 0);
    BMKillHandle(&pict.pictHdl);

    API_3DStyle styleAfter{};
    ASSERT_EQ(NoError, ACAPI_Environment_Get3DStyle(&styleAfter));
    EXPECT_EQ(styleAfter.mode, styleBefore.mode);
    API_RendImage imageAfter{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetRendImageSets(&imageAfter));
    EXPECT_EQ(imageAfter.hSize, imageBefore.hSize);
    EXPECT_FALSE(kvhost::ShowingSelectionIn3D());
    API_WindowInfo front{};
    ASSERT_EQ(NoError, ACAPI_Database_GetFrontWindow(&front));
    EXPECT_EQ(front.typeID, APIWind_FloorPlanID);
    EXPECT_TRUE(fs::is_empty(RenderFolder()));

    // With the old-form MIME prefix in front of the data.
    ASSERT_TRUE(QM_Selection::GetPhotorenderingImage(pict, APIFType_BMPFile, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, true));
    ASSERT_NE(pict.pictHdl, nullptr);
    EXPECT_EQ(std::string(*pict.pictHdl).rfind("image/", 0) == 0 || std::string(*pict.pictHdl).rfind("vnd/", 0) == 0,
              true)
        << std::string(*pict.pictHdl);
    BMKillHandle(&pict.pictHdl);
}

TEST(Photorender, RefusalsRestoreWhatWasApplied)
{
    kvtest::AddonSession session;
    const API_Guid a = kvtest::MakeHotspot(0, 0);
    kvhost::UserSelect({a}, true);
    API_3DWindowInfo window{100, 50, true, {}};
    API_3DStyle style{0, false, {}, {1, 0, 0}};
    API_3DWindowInfo before{};
    ASSERT_EQ(NoError, ACAPI_Environment_Get3DWindowSets(&before));

    struct Case {
        const char* service;
        int skip;
    } cases[] = {
        {"ACAPI_Environment_Get3DStyle", 0},      {"ACAPI_Automate_ChangeWindow", 0},
        {"ACAPI_Environment_Change3DStyle", 0},   {"ACAPI_Automate_ShowSelectionIn3D", 0},
        {"ACAPI_Automate_PhotoRender", 0},        {"ACAPI_Automate_ChangeWindow", 1},
        {"BMAllocateHandle", 0},
    };
    for (const Case& c : cases) {
        session.FailNext(c.service, APIERR_GENERAL, c.skip);
        API_PictureHandle pict{};
        EXPECT_FALSE(QM_Selection::GetPhotorenderingImage(pict, APIFType_PNGFile, &window, nullptr, nullptr, nullptr,
                                                          &style, false))
            << c.service;
        session.ClearFailures();
        EXPECT_EQ(pict.pictHdl, nullptr) << c.service;
        API_3DWindowInfo after{};
        ASSERT_EQ(NoError, ACAPI_Environment_Get3DWindowSets(&after));
        EXPECT_EQ(after.hSize, before.hSize) << c.service;
        API_WindowInfo front{};
        ASSERT_EQ(NoError, ACAPI_Database_GetFrontWindow(&front));
        EXPECT_EQ(front.typeID, APIWind_FloorPlanID) << c.service;
        if (fs::exists(RenderFolder())) {
            EXPECT_TRUE(fs::is_empty(RenderFolder())) << c.service;
        }
    }
    // Nothing selected: the 3D window cannot show the selection.
    kvhost::UserSelect({}, false);
    API_PictureHandle pict{};
    EXPECT_FALSE(QM_Selection::GetPhotorenderingImage(pict, APIFType_PNGFile, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, false));
    // A type the host's renderer does not write.
    kvhost::UserSelect({a}, true);
    EXPECT_FALSE(QM_Selection::GetPhotorenderingImage(pict, APIFType_JPEGFile, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, false));
    EXPECT_TRUE(fs::is_empty(RenderFolder()));
}
