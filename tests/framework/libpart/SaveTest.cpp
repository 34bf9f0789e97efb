// Saving the 3D window's model as a library part through the host's save command.
#include "AddonSession.h"
#include "QM_DoSaveAC.h"
#include "QM_LibPart.h"

#include "API/HostErrors.h"
#include "API/Model3D.h"
#include "API/Notify.h"
#include "API/Selection.h"
#include "API/View3D.h"
#include "GS/GSMemory.h"
#include "IO/Location.h"
#include "Project.h"
#include "SessionLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include "Handles.h"

#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using kvtest::HandleOf;

GSErrCode Command(const std::function<GSErrCode()>& body)
{
    return ACAPI_CallUndoableCommand(GS::UniString("Test"), body);
}

// A 10 by 10 mesh whose surface is z = z0 + slope * x.
API_Guid Mesh(double z0, double slope, double skirtLevel)
{
    API_Element e{};
    e.header.typeID = API_MeshID;
    EXPECT_EQ(NoError, ACAPI_Element_GetDefaults(&e, nullptr));
    const std::vector<API_Coord> coords{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    std::vector<double> z;
    for (const API_Coord& c : coords)
        z.push_back(z0 + slope * c.x);
    e.mesh().poly = {5, 1, 0};
    e.mesh().levelLines = {0, 0};
    e.mesh().skirtLevel = skirtLevel;
    API_ElementMemo memo{};
    memo.coords = HandleOf(coords);
    memo.pends = HandleOf<Int32>({0, 5});
    memo.meshPolyZ = HandleOf(z);
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    return e.header.guid;
}

double Volume(const API_Guid& guid)
{
    API_QuantityPar par{1e-5};
    API_ElementQuantity q{}, mask{};
    ACAPI_ELEMENT_QUANTITY_MASK_SET(mask, mesh, volume);
    EXPECT_EQ(NoError, ACAPI_Element_GetQuantities(guid, &par, &q, &mask));
    return q.mesh.volume;
}

QM_Location InEmbedded(const std::string& file)
{
    QM_Location loc;
    loc.Set(kvhost::lib::ToLocation(kvhost::lib::EmbeddedFolder() / file));
    return loc;
}

// The sloped mesh alone in the 3D window, in front.
void ShowAlone(const API_Guid& mesh)
{
    kvhost::UserSelect({mesh}, true);
    ASSERT_EQ(NoError, ACAPI_Automate_ShowSelectionIn3D());
    API_WindowInfo front{};
    ASSERT_EQ(NoError, ACAPI_Database_GetFrontWindow(&front));
    ASSERT_EQ(front.typeID, APIWind_3DModelID);
}

}  // namespace

TEST(QM_DoSaveAC, SavedModelIsFoundByNameAndActsThroughItsTriangles)
{
    kvtest::AddonSession session;
    const API_Guid sloped = Mesh(2, 0.2, 1), flat = Mesh(0, 0, 1);
    ShowAlone(sloped);

    QM_DoSaveAC save;
    save.kind = 3;
    save.object = {3, false, true, true};
    ASSERT_EQ(NoError, save.Save(APIFType_GDLObject, InEmbedded("tmpCL.gsm")));
    EXPECT_TRUE(fs::is_regular_file(kvhost::lib::EmbeddedFolder() / "tmpCL.gsm"));
    ASSERT_EQ(NoError, ACAPI_Automate_ShowAllIn3D());
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));

    const QM_Long index = QM_LibPart::Index("tmpCL", APILib_ObjectID);
    ASSERT_GT(index, 0);
    // Placed at the origin and added to the flat mesh, the saved surface (2 to 4 across x)
    // becomes its top; its floor stays 1 below.
    API_Element obj{};
    obj.header.typeID = API_ObjectID;
    ASSERT_EQ(NoError, ACAPI_Element_GetDefaults(&obj, nullptr));
    obj.object().libInd = Int32(index);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&obj, nullptr); }));
    ASSERT_EQ(NoError, Command([&] {
                  return ACAPI_Element_SolidLink_Create(flat, obj.header.guid, APISolid_Add, 1);
              }));
    EXPECT_NEAR(Volume(flat), 100 * (3 + 1), 1e-9);
}

TEST(QM_DoSaveAC, EveryKindSavesAndTheOthersAreNotRead)
{
    kvtest::AddonSession session;
    ShowAlone(Mesh(1, 0, 1));
    for (short kind : {0, 1, 2, 3, 4, 5, -1}) {
        const std::string name = "kind" + std::to_string(kind + 1);
        QM_DoSaveAC save;
        save.kind = kind;
        EXPECT_EQ(NoError, save.Save(APIFType_GDLObject, InEmbedded(name + ".gsm"))) << kind;
        EXPECT_GT(QM_LibPart::Index(name.c_str(), APILib_ObjectID), 0) << kind;
    }
}

TEST(QM_DoSaveAC, RefusalsReturnTheHostsCodeAndLeaveNoFile)
{
    struct Case {
        const char* name;
        const char* service;  // refused once, or none
        GSErrCode code;
        bool plan;            // the floor plan in front
        API_FTypeID type;
        const char* file;
        GSErrCode expected;
    } const cases[] = {
        {"the save refused", "ACAPI_Automate_Save", APIERR_GENERAL, false, APIFType_GDLObject, "p.gsm", APIERR_GENERAL},
        {"the write refused", "PartFileWrite", ErrIOGeneral, false, APIFType_GDLObject, "p.gsm", ErrIOGeneral},
        {"no 3D window in front", nullptr, NoError, true, APIFType_GDLObject, "p.gsm", APIERR_BADDATABASE},
        {"a picture type", nullptr, NoError, false, APIFType_PNGFile, "p.gsm", APIERR_NOTSUPPORTED},
        {"not a part's name", nullptr, NoError, false, APIFType_GDLObject, "p.txt", APIERR_BADNAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::AddonSession session;
        ShowAlone(Mesh(1, 0, 1));
        if (c.plan) {
            ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
        }
        ASSERT_LT(QM_LibPart::Index("p", APILib_ObjectID), 0);  // and the library is loaded
        if (c.service)
            session.FailNext(c.service, c.code);
        QM_DoSaveAC save;
        save.kind = 3;
        save.object = {3, false, true, true};
        EXPECT_EQ(c.expected, save.Save(c.type, InEmbedded(c.file)));
        EXPECT_FALSE(fs::exists(kvhost::lib::EmbeddedFolder() / c.file));
        EXPECT_LT(QM_LibPart::Index("p", APILib_ObjectID), 0);
    }
    kvtest::AddonSession session;
    ShowAlone(Mesh(1, 0, 1));
    QM_DoSaveAC save;
    EXPECT_EQ(APIERR_BADPARS, save.Save(APIFType_GDLObject, QM_Location()));  // no location
}
