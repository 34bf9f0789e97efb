// The 3D window's settings, the rendering engines, what the 3D window shows, photorendering
// into a file, the 3D window's selection and the system's open facility.
#include "API/Database.h"
#include "API/Selection.h"
#include "API/View3D.h"
#include "IO/Location.h"
#include "Platform/Launch.h"
#include "Project.h"
#include "Session.h"
#include "SystemOpen.h"
#include "View3D.h"
#include "pict/Codecs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

namespace {

// Adds a hotspot at (x, 0) as if the user had drawn it, and returns the guid that UserCreate
// leaves in the element header. The checks are EXPECT, so a failed creation is reported but the
// calling test still runs on.
API_Guid Hotspot(double x)
{
    API_Element e{};
    e.header.typeID = API_HotspotID;
    EXPECT_EQ(NoError, ACAPI_Element_GetDefaults(&e, nullptr));
    // The position is set after the defaults are fetched, because that call fills the element and
    // could overwrite it. The type is set before, since it selects whose defaults are returned.
    e.hotspot().pos = {x, 0};
    EXPECT_EQ(NoError, kvhost::UserCreate(e, nullptr));
    return e.header.guid;
}

// Binary mode keeps the picture bytes unchanged on every platform. A file that cannot be opened
// gives an empty vector, so a missing picture shows up as a failed decode in the caller.
std::vector<UInt8> ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(View3D, SettingsRoundTripAndRefuse)
{
    kvhost::Session session;
    API_3DWindowInfo w{320, 200, true, {}};
    ASSERT_EQ(NoError, ACAPI_Environment_Change3DWindowSets(&w));
    API_3DWindowInfo back{};
    ASSERT_EQ(NoError, ACAPI_Environment_Get3DWindowSets(&back));
    EXPECT_EQ(back.vSize, 200);
    // A zero in one dimension is enough for a refusal, even though the other is valid.
    API_3DWindowInfo bad{0, 200, false, {}};
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Environment_Change3DWindowSets(&bad));
    API_RendImage huge{100000, 10, {}};
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Environment_ChangeRendImageSets(&huge));
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Environment_Get3DStyle(nullptr));

    API_3DWindowInfo wi{100, 100, false, {}};
    API_3DProjectionInfo pi{};
    API_RendImage ri{10, 10, {}};
    API_RendEffects re{};
    API_3DStyle st{};
    // Each Get stands before its Change and shares its struct, so by the time Change is called it
    // sends back values the host has just supplied.
    const std::pair<const char*, std::function<GSErrCode()>> calls[] = {
        {"ACAPI_Environment_Get3DWindowSets", [&] { return ACAPI_Environment_Get3DWindowSets(&wi); }},
        {"ACAPI_Environment_Change3DWindowSets", [&] { return ACAPI_Environment_Change3DWindowSets(&wi); }},
        {"ACAPI_Environment_Get3DProjectionSets", [&] { return ACAPI_Environment_Get3DProjectionSets(&pi); }},
        {"ACAPI_Environment_Change3DProjectionSets", [&] { return ACAPI_Environment_Change3DProjectionSets(&pi); }},
        {"ACAPI_Environment_GetRendImageSets", [&] { return ACAPI_Environment_GetRendImageSets(&ri); }},
        {"ACAPI_Environment_ChangeRendImageSets", [&] { return ACAPI_Environment_ChangeRendImageSets(&ri); }},
        {"ACAPI_Environment_GetRendEffectsSets", [&] { return ACAPI_Environment_GetRendEffectsSets(&re); }},
        {"ACAPI_Environment_ChangeRendEffectsSets", [&] { return ACAPI_Environment_ChangeRendEffectsSets(&re); }},
        {"ACAPI_Environment_Get3DStyle", [&] { return ACAPI_Environment_Get3DStyle(&st); }},
        {"ACAPI_Environment_Change3DStyle", [&] { return ACAPI_Environment_Change3DStyle(&st); }},
        {"ACAPI_Automate_ShowAllIn3D", [&] { return ACAPI_Automate_ShowAllIn3D(); }},
    };
    // FailNext arms a single failure under the service's name. The first call must return the
    // injected error and the second must succeed, which proves both that the service honours the
    // injection and that it is used up after one call.
    for (const auto& [service, call] : calls) {
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_EQ(APIERR_GENERAL, call()) << service;
        EXPECT_EQ(NoError, call()) << service;
    }
}

TEST(View3D, RenderingEngines)
{
    kvhost::Session session;
    kvhost::SetRenderingEngines({{{1, 1}, "One"}, {{1, 2}, "Two"}}, 1);
    EXPECT_EQ(EXPGetRendCount(), 2);
    API_ModulID id{};
    // Engine indices start at one: 2 is the last of the two engines, while 0 and 3 below are out
    // of range.
    ASSERT_EQ(NoError, EXPGetRendMDID(2, &id));
    EXPECT_EQ(id.localID, 2u);
    GS::UniString text;
    ASSERT_EQ(NoError, EXPGetRendMenuStr(1, &text));
    EXPECT_EQ(text.ToUTF8(), "One");
    EXPECT_EQ(APIERR_BADINDEX, EXPGetRendMDID(0, &id));
    EXPECT_EQ(APIERR_BADINDEX, EXPGetRendMenuStr(3, &text));
    // The id still holds the second engine from the successful lookup above; the refused lookup at
    // index 0 must not have changed it.
    ASSERT_EQ(NoError, ACAPI_Environment_ChangeRenderingEngine(&id));
    EXPECT_EQ(kvhost::CurrentRenderingEngine(), 2);
    API_ModulID unknown{9, 9};
    // An id that is not in the list is refused and the current engine stays, as the following read
    // of localID 2 confirms.
    EXPECT_EQ(APIERR_BADID, ACAPI_Environment_ChangeRenderingEngine(&unknown));
    API_ModulID cur{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetRenderingEngine(&cur));
    EXPECT_EQ(cur.localID, 2u);
    kvhost::SetRenderingEngines({}, 0);
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Environment_GetRenderingEngine(&cur));
}

TEST(View3D, ShowsTheSelectionOrEverything)
{
    kvhost::Session session;
    const API_Guid a = Hotspot(0), b = Hotspot(1), c = Hotspot(2);
    // Creating elements does not select them, so with three hotspots present there is still
    // nothing to show.
    EXPECT_EQ(APIERR_NOSEL, ACAPI_Automate_ShowSelectionIn3D());
    kvhost::UserSelect({c, a}, true);
    ASSERT_EQ(NoError, ACAPI_Automate_ShowSelectionIn3D());
    EXPECT_TRUE(kvhost::ShowingSelectionIn3D());
    // The shown list keeps the order of selection, c before a, whereas showing everything gives
    // the order of creation.
    EXPECT_EQ(kvhost::ShownIn3D(), (std::vector<API_Guid>{c, a}));
    ASSERT_EQ(NoError, ACAPI_Automate_ShowAllIn3D());
    EXPECT_EQ(kvhost::ShownIn3D(), (std::vector<API_Guid>{a, b, c}));
}

TEST(View3D, PhotoRenderWritesThePicture)
{
    kvhost::Session session;
    const API_Guid a = Hotspot(0);
    // This hotspot stays outside the selection, so the database holds more than the 3D window
    // shows.
    Hotspot(1);
    kvhost::UserSelect({a}, true);
    ASSERT_EQ(NoError, ACAPI_Automate_ShowSelectionIn3D());
    // The picture is 5 by 3 with a pure green background; the colour component 1 comes out as the
    // byte 255 in the decoded pixels.
    API_RendImage image{5, 3, {0, 1, 0}};
    ASSERT_EQ(NoError, ACAPI_Environment_ChangeRendImageSets(&image));
    IO::Location file(GS::UniString::FromUTF8("/Temp/r.png"));
    // The API path /Temp/r.png lands below the session's root folder. The folder has to exist
    // first, since rendering into a missing one fails, as checked further down.
    std::filesystem::create_directories(session.Root() / "Temp");
    // With the two trailing values zero, the size comes from the image settings, hence the 5 by 3
    // picture.
    API_RenderPars pars{APIFType_PNGFile, 8, &file, 0, 0};
    ASSERT_EQ(NoError, ACAPI_Automate_PhotoRender(&pars));
    EXPECT_EQ(kvhost::RenderCount(), 1);
    const std::vector<UInt8> png = ReadAll(session.Root() / "Temp" / "r.png");
    kvhost::pict::Raster r;
    ASSERT_TRUE(kvhost::pict::DecodePng(png.data(), png.size(), r));
    EXPECT_EQ(r.width, 5u);
    EXPECT_EQ(r.height, 3u);
    // Hotspots have no body: the picture is the green background throughout.
    for (std::size_t i = 0; i < std::size_t(r.width) * r.height; ++i) {
        // A pixel takes four bytes, so the last of the 15 starts at byte 56. The fourth byte of
        // each pixel is not compared.
        EXPECT_EQ(r.rgba[i * 4 + 0], 0) << i;
        EXPECT_EQ(r.rgba[i * 4 + 1], 255) << i;
        EXPECT_EQ(r.rgba[i * 4 + 2], 0) << i;
    }

    // The file type alone decides the format: the same path, still ending in .png, now receives a
    // BMP that replaces the earlier picture. The explicit 2 by 2 resolution takes precedence over
    // the 5 by 3 settings.
    pars.fileTypeID = APIFType_BMPFile;
    pars.hRes = 2;
    pars.vRes = 2;
    ASSERT_EQ(NoError, ACAPI_Automate_PhotoRender(&pars));
    const std::vector<UInt8> bmp = ReadAll(session.Root() / "Temp" / "r.png");
    ASSERT_TRUE(kvhost::pict::DecodeBmp(bmp.data(), bmp.size(), r));
    EXPECT_EQ(r.width, 2u);

    for (API_FTypeID t : {APIFType_TIFFFile, APIFType_JPEGFile, APIFType_GIFFile}) {
        pars.fileTypeID = t;
        EXPECT_EQ(APIERR_NOTSUPPORTED, ACAPI_Automate_PhotoRender(&pars));
    }
    pars.fileTypeID = APIFType_PNGFile;
    IO::Location nowhere(GS::UniString::FromUTF8("/No/such/folder/r.png"));
    pars.file = &nowhere;
    // Only failure is required here, not a particular error code.
    EXPECT_NE(NoError, ACAPI_Automate_PhotoRender(&pars));
    pars.file = nullptr;
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Automate_PhotoRender(&pars));
    // The valid location is put back before the injected failure, so the error can come only from
    // the injection and not from the null file.
    pars.file = &file;
    session.FailNext("ACAPI_Automate_PhotoRender", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Automate_PhotoRender(&pars));
    // Only the PNG and the BMP count as renders; the six failed calls leave the counter alone.
    EXPECT_EQ(kvhost::RenderCount(), 2);
}

TEST(View3D, TheSelectionIn3DIsTheFloorPlans)
{
    kvhost::Session session;
    const API_Guid a = Hotspot(0), b = Hotspot(1);
    kvhost::UserSelect({a}, true);
    // The selection is made before the 3D window comes to the front, and reading it there must
    // still find that one element.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    API_SelectionInfo info{};
    GS::Array<API_Neig> neigs;
    ASSERT_EQ(NoError, ACAPI_Selection_Get(&info, &neigs, false));
    EXPECT_EQ(info.sel_nElem, 1);
    // The API takes a handle, a pointer to a pointer, to an array of neigs. The test owns it and
    // must free it itself after the call.
    API_Neig** h = reinterpret_cast<API_Neig**>(BMAllocateHandle(sizeof(API_Neig), ALLOCATE_CLEAR, 0));
    (*h)[0].guid = b;
    (*h)[0].neigID = APINeig_Hot;
    // The last argument adds to the selection, so a stays and b is appended after it.
    ASSERT_EQ(NoError, ACAPI_Element_Select(h, 1, true));
    // BMKillHandle needs the address of a GSHandle, hence the copy under that type.
    GSHandle raw = reinterpret_cast<GSHandle>(h);
    BMKillHandle(&raw);
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{a, b}));
}

TEST(SystemOpen, RecordsEachPathAsOneArgument)
{
    kvhost::Session session;
    // Blanks, quotes and a semicolon would split or end a shell command. The path must arrive as
    // one unaltered string.
    EXPECT_TRUE(Platform::OpenWithDefaultApplication("/a b/\"c\"; d"));
    EXPECT_FALSE(Platform::OpenWithDefaultApplication(nullptr));
    session.FailNext("OpenWithDefaultApplication", APIERR_GENERAL);
    EXPECT_FALSE(Platform::OpenWithDefaultApplication("/x"));
    // The null path and the injected failure leave no record, so just the first path is listed.
    EXPECT_EQ(kvhost::OpenedDocuments(), (std::vector<std::string>{"/a b/\"c\"; d"}));
}
