// The host's drawing of GIS objects: any part whose parent is GIS_SUBTYPE draws the rows of its
// "XYZ" as one polyline in the pen "penna", closed at the row whose mask is -1; and the count
// and reload of the loaded library items that the GIS-object import relies on.
#include "API/LibPart.h"
#include "API/ShapePrims.h"
#include "Fixtures.h"
#include "Project.h"
#include "SessionLibrary.h"
#include "lib/LibraryManager.h"
#include "lib/PartFile.h"

#include <filesystem>
#include <fstream>

using namespace dbtest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSubtypeID = "{0C000000-0000-4000-8000-000000000003}-{0C000000-0000-4000-8000-0000000000C1}";
constexpr const char* kParcelID = "{0D000000-0000-4000-8000-000000000004}-{0D000000-0000-4000-8000-0000000000D1}";
constexpr const char* kOtherID = "{0E000000-0000-4000-8000-000000000005}-{0E000000-0000-4000-8000-0000000000E1}";

void WritePartFile(const fs::path& file, const std::string& name, const char* unID, const char* parent)
{
    kvhost::lib::PartFile p;
    p.name = name;
    p.ownUnID = unID;
    p.parentUnID = parent;
    p.placeable = true;
    p.owner = FourCC("KVPL");
    p.version = 1;
    p.sections.push_back({FourCC("PARD"), 0, 0, 0,
                          R"({"a":1,"b":1,"params":[{"name":"XYZ","type":"RealNum","rows":1,"cols":4,)"
                          R"("values":[0,0,0,0]},{"name":"penna","type":"Integer","value":1}]})"});
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << kvhost::lib::WritePart(p);
}

struct Got {
    std::vector<API_PrimElement> prims;
    std::vector<std::vector<API_Coord>> coords;
};
Got* gGot = nullptr;

GSErrCode Collect(const API_PrimElement* p, const void* a1, const void*, const void*)
{
    gGot->prims.push_back(*p);
    if (p->header.typeID == API_PrimPLineID) {
        auto c = static_cast<const API_Coord*>(a1);
        gGot->coords.emplace_back(c + 1, c + p->pline.nCoords + 1);
    }
    return NoError;
}

struct GISLibrary : ::testing::Test {
    kvhost::Session session;
    fs::path folder;

    void SetUp() override
    {
        folder = session.Root() / "GIS";
        WritePartFile(folder / "GIS_SUBTYPE.gsm", "GIS_SUBTYPE", kSubtypeID, API_RootUnID);
        WritePartFile(folder / "Parcel.gsm", "Parcel", kParcelID, kSubtypeID);
        WritePartFile(folder / "Other.gsm", "Other", kOtherID, API_RootUnID);
        ASSERT_EQ(kvhost::lib::LoadFolder(folder, true), NoError);
    }
    Int32 Index(const char* name)
    {
        API_LibPart rec{};
        const GS::UniString n = GS::UniString::FromUTF8(name);
        std::copy(n.ToUStr(), n.ToUStr() + n.GetLength() + 1, rec.docu_UName);
        const GSErrCode err = ACAPI_LibPart_Search(&rec, false, false);
        delete rec.location;
        return err == NoError ? rec.index : -1;
    }
    // An object of the part with "XYZ" of these rows and "penna" 7.
    API_Guid Place(Int32 libInd, std::vector<double> const& rows, int count)
    {
        API_Element e = Blank(API_ObjectID);
        e.object().libInd = libInd;
        API_ElementMemo memo{};
        EXPECT_EQ(NoError, ACAPI_LibPart_GetParams(libInd, nullptr, nullptr, nullptr, &memo.params));
        for (Int32 i = 0; i < Int32(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params)) / sizeof(API_AddParType));
             ++i) {
            API_AddParType& p = (*memo.params)[i];
            if (std::string(p.name) == "penna")
                p.value.real = 7;
            if (std::string(p.name) == "XYZ") {
                BMKillHandle(&p.value.array);
                p.value.array = BMAllocateHandle(GSSize(rows.size() * sizeof(double)), 0, 0);
                std::copy(rows.begin(), rows.end(), reinterpret_cast<double*>(*p.value.array));
                p.dim1 = count;
                p.dim2 = 4;
            }
        }
        EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, &memo); }));
        ACAPI_DisposeElemMemoHdls(&memo);
        return e.header.guid;
    }
    Got Draw(const API_Guid& guid)
    {
        Got g;
        gGot = &g;
        API_Elem_Head head{};
        head.guid = guid;
        EXPECT_EQ(NoError, ACAPI_Element_ShapePrims(head, Collect));
        return g;
    }
};

TEST_F(GISLibrary, AGISObjectDrawsItsCoordinatesClosedAtTheMaskRowInItsPen)
{
    const API_Guid closed = Place(Index("Parcel"), {0, 0, 0, 0, 4, 0, 0, 0, 4, 3, 0, 0, 0, 0, 0, -1, 9, 9, 9, 9}, 5);
    Got g = Draw(closed);
    ASSERT_EQ(g.coords.size(), 1u);
    EXPECT_EQ(g.coords[0].size(), 4u) << "the row after the closing one is not drawn";
    EXPECT_EQ(g.coords[0].back().x, 0);
    EXPECT_EQ(g.coords[0][2].y, 3);
    for (auto const& p : g.prims) {
        if (p.header.typeID == API_PrimPLineID) {
            EXPECT_EQ(p.header.pen, 7);
        }
    }
    const API_Guid open = Place(Index("Parcel"), {0, 0, 0, 0, 4, 0, 0, 0, 4, 3, 0, 0}, 3);
    g = Draw(open);
    ASSERT_EQ(g.coords.size(), 1u);
    EXPECT_EQ(g.coords[0].size(), 3u);
    EXPECT_NE(kvhost::PlanSvg().find("polyline"), std::string::npos) << "plan.svg shows them";
    const API_Guid other = Place(Index("Other"), {0, 0, 0, 0, 4, 0, 0, 0, 4, 3, 0, -1}, 3);
    EXPECT_TRUE(Draw(other).coords.empty()) << "a part of another parent keeps its box";
}

TEST_F(GISLibrary, TheCountAndAReloadAfterAFileWasRemoved)
{
    Int32 before = 0;
    ASSERT_EQ(NoError, ACAPI_LibPart_GetNum(&before));
    EXPECT_EQ(before, kvhost::lib::LoadedPartCount());
    const Int32 parcel = Index("Parcel");
    ASSERT_GT(parcel, 0);
    fs::remove(folder / "Parcel.gsm");
    WritePartFile(folder / "New.gsm", "New", "{0F000000-0000-4000-8000-000000000006}-{0F000000-0000-4000-8000-0000000000F1}",
                  kSubtypeID);
    ASSERT_EQ(NoError, ACAPI_Environment_ReloadLibraries());
    EXPECT_EQ(Index("Parcel"), -1) << "gone from the index";
    EXPECT_GT(Index("New"), before) << "a new file takes a new index";
    EXPECT_EQ(Index("Other"), Index("Other"));
    Int32 after = 0;
    ASSERT_EQ(NoError, ACAPI_LibPart_GetNum(&after));
    EXPECT_EQ(after, before + 1) << "indexes stay with their files";
    session.FailNext("ACAPI_Environment_ReloadLibraries", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Environment_ReloadLibraries());
}

}  // namespace
