// The trio handlers on the host's notifications: one per trio kind, in the event collector's
// order, at the end of each transaction. The user's copies, changes and deletions of trios of
// every kind, and the skirt of a terrain under the plateaus that remain.
#include "ObjectRSW.h"

#include "CollectorProbe.h"
#include "TrioFixtures.h"

#include "API/Database.h"
#include "API/Elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using coretest::NumberParam;
using coretest::PlaceTrio;
using coretest::Read;
using coretest::TextParam;
using coretest::Trio;

namespace {

struct KindCase {
    const char* name;
    Entities kind;
    LibParts part;
};

std::vector<KindCase> TrioKinds()
{
    std::vector<KindCase> kinds{{"road", Entity_Road, LibParts::Road},
                                {"sidewalk", Entity_SideWalk, LibParts::SideWalk},
                                {"plateau", Entity_Plateau, LibParts::Plateau},
                                {"kind 19", Entity_CutFill, LibParts::Plateau}};
    if (kv::kHasRailway)
        kinds.push_back({"railway", Entity_Railway, LibParts::Railway});
    return kinds;
}

// The trio steps of the event collector's chain as the test sees them: every run and its
// result are kept.
struct TrioChain {
    struct Run {
        Entities kind;
        Int32 event;
        bool ok;
    };
    std::vector<Run> runs;
    // The user acted with the 3D window in front: the host's user actions work on the floor
    // plan's database here, so the window comes to the front as the transaction ends.
    bool threeDInFront = false;

    kvtest::CollectorProbe::Before Before()
    {
        return [this] {
            if (threeDInFront) {
                EXPECT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
            }
        };
    }
    kvtest::CollectorProbe::After After()
    {
        return [this](const kvtest::CollectedBatch& b) {
            static const std::pair<const char*, Entities> kBands[] = {{"road", Entity_Road},
                                                                      {"railway", Entity_Railway},
                                                                      {"plateau", Entity_Plateau},
                                                                      {"cutfill", Entity_CutFill},
                                                                      {"sidewalk", Entity_SideWalk}};
            for (const NotifyTrace::Ran& r : b.trace.steps)
                for (const auto& band : kBands)
                    if (std::string(r.name) == band.first)
                        runs.push_back({band.second, b.event, r.result});
        };
    }

    // Every step ran for the last event and none failed.
    void ExpectAllRan(Int32 event, const std::string& what) const
    {
        int seen = 0;
        for (const Run& r : runs) {
            EXPECT_TRUE(r.ok) << what << ": the handler of kind " << r.kind << " failed on event " << r.event;
            seen += r.event == event ? 1 : 0;
        }
        EXPECT_GE(seen, kv::kHasRailway ? 5 : 4) << what;
    }
};

bool Exists(const API_Guid& g)
{
    API_Element e = coretest::Head(g);
    return ACAPI_Element_Get(&e) == NoError;
}

void Observe(const Trio& t)
{
    for (const API_Guid& g : {t.result, t.cut, t.fill})
        ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(g));
}

// The sibling GUIDs that the object's link record names: result, cut, fill.
std::vector<API_Guid> Links(const API_Guid& g, Entities kind)
{
    API_Element e = Read(g);
    API_Guid r = APINULLGuid, c = APINULLGuid, f = APINULLGuid;
    BaseIDLP lp(kind);
    EXPECT_TRUE(lp.GetAttachEntities(e, &r, &c, &f, nullptr, kind, false));
    return {r, c, f};
}

double Skirt(const API_Guid& mesh) { return Read(mesh).mesh().skirtLevel; }

// The plateau's level parameter, written as the settings dialog would.
void SetLevel(const API_Guid& g, double level)
{
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    DiggingLP lp;
    lp.Bind(memo.params);
    double v = level;
    EXPECT_TRUE(lp.DblPar(v, 41, 1));
    lp.Bind(nullptr);
    API_Element e = Read(g);
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    GS::Array<API_Guid> one;
    one.Push(g);
    EXPECT_TRUE(coretest::Within([&] { return ACAPI_Element_ChangeParameters(one, &e, &memo, &mask) == NoError; }));
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Copies

TEST(TrioHandlers, ACopiedTrioLeavesALoneDetachedResult)
{
    for (const KindCase& c : TrioKinds())
        for (bool threeD : {false, true}) {
            const std::string what = std::string(c.name) + (threeD ? ", 3D in front" : "");
            kvtest::AddonSession session;
            const API_Guid mesh = coretest::LinkedMesh();
            const Trio t = PlaceTrio(c.kind, c.part, mesh);
            Observe(t);
            TrioChain chain;
            chain.threeDInFront = threeD;
            kvtest::CollectorProbe catcher(chain.Before(), chain.After());
            std::vector<API_Guid> copies;
            ASSERT_EQ(NoError, kvhost::UserCopy({t.result, t.cut, t.fill}, 20, 0, &copies)) << what;
            chain.ExpectAllRan(APINotifyElement_Copy, what);
            if (threeD) {
                EXPECT_EQ(kvtest::CurrentDb(), APIWind_3DModelID) << what;
                ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
                chain.threeDInFront = false;
            }
            ASSERT_EQ(copies.size(), 3u);
            EXPECT_TRUE(Exists(copies[0])) << what;
            EXPECT_FALSE(Exists(copies[1])) << what << ": the copied cut object stayed";
            EXPECT_FALSE(Exists(copies[2])) << what << ": the copied fill object stayed";
            // The copy names no sibling, in its record and in its parameters.
            EXPECT_EQ(Links(copies[0], c.kind), (std::vector<API_Guid>{APINULLGuid, APINULLGuid, APINULLGuid}))
                << what << ": the copy is still linked";
            for (long index : {3L, 4L, 5L, 6L})
                EXPECT_EQ(NumberParam(copies[0], c.kind, index), -1) << what << " index " << index;
            EXPECT_EQ(TextParam(copies[0], c.kind, 7), "result") << what;
            // The original trio is whole.
            for (const API_Guid& g : {t.result, t.cut, t.fill}) {
                ASSERT_TRUE(Exists(g)) << what;
                EXPECT_EQ(Links(g, c.kind), (std::vector<API_Guid>{t.result, t.cut, t.fill})) << what;
            }
            // The copy is observed, and a change of it goes nowhere.
            chain.runs.clear();
            ASSERT_EQ(NoError, kvhost::UserChangeParameters(copies[0], {{"mesh_skirt", 7.5}})) << what;
            EXPECT_EQ(catcher.Last().event, APINotifyElement_Change) << what;
            ASSERT_EQ(catcher.Last().heads.count, 1) << what;
            EXPECT_EQ((*catcher.Last().heads.handle)[0].guid, copies[0]) << what;
            chain.ExpectAllRan(APINotifyElement_Change, what);
            for (const API_Guid& g : {t.result, t.cut, t.fill})
                EXPECT_EQ(NumberParam(g, c.kind, 10), 0) << what;
        }
}

TEST(TrioHandlers, ACopiedOperatorAloneIsDeleted)
{
    kvtest::AddonSession session;
    const Trio t = PlaceTrio(Entity_Road, LibParts::Road, coretest::LinkedMesh());
    TrioChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    for (const API_Guid& g : {t.cut, t.fill}) {
        std::vector<API_Guid> copies;
        ASSERT_EQ(NoError, kvhost::UserCopy({g}, 5, 5, &copies));
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_FALSE(Exists(copies[0]));
    }
    chain.ExpectAllRan(APINotifyElement_Copy, "operators");
    EXPECT_EQ(kvhost::AllElements().size(), 4u) << "the mesh and the trio";
}

// ---------------------------------------------------------------------------------------
// Changes

TEST(TrioHandlers, AChangedObjectsSettingsGoToItsSiblings)
{
    for (const KindCase& c : TrioKinds())
        for (const char* role : {"result", "cut", "fill"}) {
            const std::string what = std::string(c.name) + ", " + role + " changed";
            kvtest::AddonSession session;
            const Trio t = PlaceTrio(c.kind, c.part, coretest::LinkedMesh());
            Observe(t);
            TrioChain chain;
            kvtest::CollectorProbe catcher(chain.Before(), chain.After());
            ASSERT_EQ(NoError, kvhost::UserChangeParameters(t.Of(role), {{"mesh_skirt", 2.75}})) << what;
            chain.ExpectAllRan(APINotifyElement_Change, what);
            for (const char* own : {"result", "cut", "fill"}) {
                const API_Guid g = t.Of(own);
                EXPECT_EQ(NumberParam(g, c.kind, 10), 2.75) << what << ": " << own;
                EXPECT_EQ(TextParam(g, c.kind, 7), own) << what << ": each keeps its role";
                EXPECT_EQ(Links(g, c.kind), (std::vector<API_Guid>{t.result, t.cut, t.fill})) << what;
            }
        }
}

// ---------------------------------------------------------------------------------------
// Deletions

TEST(TrioHandlers, ATrioThatLostAnObjectGoesWhole)
{
    for (const KindCase& c : TrioKinds())
        for (const char* role : {"result", "cut", "fill"})
            for (bool threeD : {false, true}) {
                const std::string what =
                    std::string(c.name) + ", " + role + " deleted" + (threeD ? ", 3D in front" : "");
                kvtest::AddonSession session;
                const API_Guid mesh = coretest::LinkedMesh();
                const Trio gone = PlaceTrio(c.kind, c.part, mesh, 0);
                const Trio kept = PlaceTrio(c.kind, c.part, mesh, 5);
                Observe(gone);
                Observe(kept);
                // Objects on a hidden and locked layer are deleted too; the layer stays so.
                const short layer = coretest::NewLayer("Operators");
                coretest::MoveToLayer(gone.Of(std::string(role) == "result" ? "cut" : "result"), layer);
                coretest::MoveToLayer(kept.fill, layer);
                const UInt32 flags = APILay_Hidden | APILay_Locked;
                coretest::SetLayerFlags(layer, flags);
                // A lone result stays as it is.
                std::vector<API_Guid> lone;
                {
                    TrioChain copying;
                    kvtest::CollectorProbe catcher(copying.Before(), copying.After());
                    ASSERT_EQ(NoError, kvhost::UserCopy({kept.result}, 0, 10, &lone));
                }
                TrioChain chain;
                chain.threeDInFront = threeD;
                kvtest::CollectorProbe catcher(chain.Before(), chain.After());
                ASSERT_EQ(NoError, kvhost::UserDelete({gone.Of(role)})) << what;
                chain.ExpectAllRan(APINotifyElement_Delete, what);
                if (threeD) {
                    EXPECT_EQ(kvtest::CurrentDb(), APIWind_3DModelID) << what;
                    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
                }
                for (const API_Guid& g : {gone.result, gone.cut, gone.fill})
                    EXPECT_FALSE(Exists(g)) << what;
                for (const API_Guid& g : {kept.result, kept.cut, kept.fill, lone[0], mesh})
                    EXPECT_TRUE(Exists(g)) << what;
                EXPECT_EQ(coretest::LayerFlags(layer) & flags, flags) << what;
            }
}

// A trio left incomplete by an earlier deletion that no handler saw goes with the next one.
TEST(TrioHandlers, EveryIncompleteTrioOfTheKindGoes)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh();
    const Trio broken = PlaceTrio(Entity_SideWalk, LibParts::SideWalk, mesh, 0);
    const Trio other = PlaceTrio(Entity_SideWalk, LibParts::SideWalk, mesh, 5);
    const Trio road = PlaceTrio(Entity_Road, LibParts::Road, mesh, 10);
    ASSERT_EQ(NoError, kvhost::UserDelete({broken.fill}));
    Observe(other);
    TrioChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    ASSERT_EQ(NoError, kvhost::UserDelete({other.result}));
    chain.ExpectAllRan(APINotifyElement_Delete, "sidewalks");
    for (const API_Guid& g : {broken.result, broken.cut, other.cut, other.fill})
        EXPECT_FALSE(Exists(g));
    for (const API_Guid& g : {road.result, road.cut, road.fill})
        EXPECT_TRUE(Exists(g));
}

// ---------------------------------------------------------------------------------------
// The skirt under the plateaus that remain

struct SkirtCase {
    const char* name;
    double skirt;     // of the terrain before
    double level;     // of the plateau that remains
    double expected;  // skirt afterwards
};

TEST(TrioHandlers, TheSkirtStaysBelowTheRemainingPlateaus)
{
    const SkirtCase cases[] = {
        // The skirt's bottom would lie above the plateau: 1 below it.
        {"plateau below the skirt", 1.0, -3.2, 4.2},
        {"negative skirt, plateau below the base", -5.0, -2.0, 3.0},
        // Nothing to lower: the terrain is not written, and keeps its skirt (not 0).
        {"plateau above the base", 1.0, 2.0, 1.0},
        {"plateau above the skirt's bottom", 5.0, -3.2, 5.0},
        {"plateau at the skirt's bottom", 3.2, -3.2, 3.2},
    };
    const KindCase kinds[] = {{"plateau", Entity_Plateau, LibParts::Plateau},
                              {"kind 19", Entity_CutFill, LibParts::Plateau},
                              {"road", Entity_Road, LibParts::Road}};
    for (const KindCase& k : kinds)
        for (const SkirtCase& c : cases) {
            const std::string what = std::string(k.name) + ", " + c.name;
            kvtest::AddonSession session;
            const API_Guid mesh = coretest::LinkedMesh(0, c.skirt);
            const Trio gone = PlaceTrio(k.kind, k.part, mesh, 0);
            const Trio kept = PlaceTrio(k.kind, k.part, mesh, 5);
            for (const Trio* t : {&gone, &kept}) {
                const double level = t == &kept ? c.level : -40.0;
                if (k.part == LibParts::Plateau)  // a road has no level
                    for (const API_Guid& g : {t->result, t->cut, t->fill})
                        SetLevel(g, level);
                ASSERT_EQ(NoError, kvtest::InCommand([&] {
                    GSErrCode err = ACAPI_Element_SolidLink_Create(mesh, t->cut, APISolid_SubstUp, 1);
                    return err != NoError ? err : ACAPI_Element_SolidLink_Create(mesh, t->fill, APISolid_Add, 1);
                }));
            }
            Observe(gone);
            const UInt32 stamp = Read(mesh).header.modiStamp;
            TrioChain chain;
            kvtest::CollectorProbe catcher(chain.Before(), chain.After());
            ASSERT_EQ(NoError, kvhost::UserDelete({gone.result})) << what;
            chain.ExpectAllRan(APINotifyElement_Delete, what);
            ASSERT_FALSE(Exists(gone.cut)) << what;
            const bool plateau = k.kind != Entity_Road;
            const double expected = plateau ? c.expected : c.skirt;
            EXPECT_NEAR(Skirt(mesh), expected, 1e-12) << what;
            EXPECT_EQ(Read(mesh).header.modiStamp != stamp, expected != c.skirt) << what << ": written or not";
        }
}

// ---------------------------------------------------------------------------------------
// Refusals: the handler that meets one gives false, which stops the chain

namespace {

QM_List<API_Elem_Head> HeadsOf(const std::vector<API_Guid>& guids)
{
    QM_List<API_Elem_Head> heads;
    for (const API_Guid& g : guids)
        heads.AddData(Read(g).header, -1);
    return heads;
}

}  // namespace

TEST(TrioHandlers, ARefusedStepGivesFalse)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh();
    const Trio t = PlaceTrio(Entity_Road, LibParts::Road, mesh);
    DRSWNotifyCls road(Entity_Road);

    // Copies made with no handler listening, then handed to the handler.
    std::vector<API_Guid> copies;
    {
        kvtest::CollectorOff off;
        ASSERT_EQ(NoError, kvhost::UserCopy({t.result, t.cut, t.fill}, 20, 0, &copies));
    }
    QM_List<API_Elem_Head> heads = HeadsOf(copies);
    session.FailNext("ACAPI_Element_Delete", APIERR_GENERAL);
    EXPECT_FALSE(coretest::Within([&] { return road.CopyCmd(heads); })) << "a copied operator would stay";
    session.ClearFailures();
    EXPECT_TRUE(Exists(copies[1]) && Exists(copies[2]));
    session.FailNext("ACAPI_Element_AttachObserver", APIERR_GENERAL);
    EXPECT_FALSE(coretest::Within([&] { return road.CopyCmd(heads); }));
    session.ClearFailures();
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    session.FailNext("ACAPI_Database_ChangeCurrentDatabase", APIERR_GENERAL);
    EXPECT_FALSE(coretest::Within([&] { return road.CopyCmd(heads); })) << "the floor plan cannot be read";
    session.ClearFailures();
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    ASSERT_TRUE(coretest::Within([&] { return road.CopyCmd(heads); }));
    EXPECT_FALSE(Exists(copies[1]) || Exists(copies[2]));

    // A change whose copy to the siblings is refused.
    QM_List<API_Elem_Head> edited = HeadsOf({t.result});
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    EXPECT_FALSE(coretest::Within([&] { return road.EditChangeCmd(edited); }));
    session.ClearFailures();

    // A refused deletion of an incomplete trio: false, and the layers are as they were.
    const short layer = coretest::NewLayer("Hidden");
    coretest::MoveToLayer(t.cut, layer);
    coretest::MoveToLayer(t.result, layer);
    const UInt32 flags = APILay_Hidden | APILay_Locked;
    coretest::SetLayerFlags(layer, flags);
    GS::Array<API_Guid> fill;
    fill.Push(t.fill);
    ASSERT_TRUE(coretest::Within([&] { return ACAPI_Element_Delete(fill) == NoError; }));
    session.FailNext("ACAPI_Element_Delete", APIERR_GENERAL);
    EXPECT_FALSE(coretest::Within([&] { return road.DeleteCmd(); }));
    session.ClearFailures();
    EXPECT_EQ(coretest::LayerFlags(layer) & flags, flags);
    EXPECT_TRUE(Exists(t.result) && Exists(t.cut));
    ASSERT_TRUE(coretest::Within([&] { return road.DeleteCmd(); }));
    EXPECT_FALSE(Exists(t.result) || Exists(t.cut));
    EXPECT_EQ(coretest::LayerFlags(layer) & flags, flags);
}

TEST(TrioHandlers, RefusalsOfTheSkirtStep)
{
    kvtest::AddonSession session;
    const API_Guid mesh = coretest::LinkedMesh(0, 1.0);
    const Trio t = PlaceTrio(Entity_Plateau, LibParts::Plateau, mesh);
    for (const API_Guid& g : {t.result, t.cut, t.fill})
        SetLevel(g, -3.2);
    ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_SolidLink_Create(mesh, t.cut, APISolid_SubstUp, 1); }));
    QM_List<API_Element> objects;
    for (const API_Guid& g : {t.result, t.cut, t.fill})
        objects.AddData(Read(g), -1);
    DRSWNotifyCls plateau(Entity_Plateau);
    struct Refusal {
        const char* service;
        GSErrCode code;
        bool ok;
    };
    // The host's general answer of a query without operators is no error.
    const Refusal refusals[] = {{"ACAPI_Element_SolidLink_GetOperators", APIERR_GENERAL, true},
                                {"ACAPI_Element_SolidLink_GetOperators", APIERR_BADID, false},
                                {"ACAPI_Element_GetMemo", APIERR_GENERAL, false},
                                {"ACAPI_Element_ChangeParameters", APIERR_GENERAL, false}};
    for (const Refusal& r : refusals) {
        session.FailNext(r.service, r.code);
        EXPECT_EQ(coretest::Within([&] { return plateau.DeleteCmdUpdSkirt(objects); }), r.ok) << r.service;
        session.ClearFailures();
        EXPECT_EQ(Skirt(mesh), 1.0) << r.service;
    }
    ASSERT_TRUE(coretest::Within([&] { return plateau.DeleteCmdUpdSkirt(objects); }));
    EXPECT_NEAR(Skirt(mesh), 4.2, 1e-12);
}
