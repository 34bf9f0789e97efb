// Elements: every type round-trips through create, get, memo, change and delete.
#include "Fixtures.h"
#include "db/Store.h"

#include <cmath>

using namespace dbtest;

namespace {

// One element type and a function that builds it. The function fills the caller's memo and returns
// the element; the handles it puts there are the caller's to release.
struct TypeCase {
    const char* name;
    std::function<API_Element(API_ElementMemo&)> make;
};

// Builds the whole list anew on each call. The list's length sets the range of the parameterized
// test and an entry's position is its parameter, so a new case needs nothing but a new entry here.
std::vector<TypeCase> Cases()
{
    return {
        {"hotspot", [](API_ElementMemo&) { auto e = Blank(API_HotspotID); e.hotspot().pos = {1.25, -3.5}; e.hotspot().height = 7; return e; }},
        {"line", [](API_ElementMemo&) { auto e = Blank(API_LineID); e.line().begC = {0, 0}; e.line().endC = {3, 4}; return e; }},
        {"arc", [](API_ElementMemo&) { auto e = Blank(API_ArcID); e.arc().origC = {1, 1}; e.arc().r = 2; e.arc().begAng = 0.1; e.arc().endAng = 2.0; return e; }},
        {"circle", [](API_ElementMemo&) { auto e = Blank(API_CircleID); e.arc().r = 5; e.arc().whole = true; return e; }},
        {"polyline", [](API_ElementMemo& m) {
             auto e = Blank(API_PolyLineID);
             // Entry 0 is a placeholder, so four entries make three points. The contour's end list
             // is {0, 3}: a leading 0, then the index of the last point. The arc runs from point 2
             // to point 3, and the counts below say 3 points, 1 contour, 1 arc.
             m.coords = HandleOf<API_Coord>({{0, 0}, {0, 0}, {5, 0}, {5, 5}});
             m.pends = HandleOf<Int32>({0, 3});
             m.parcs = HandleOf<API_PolyArc>({{2, 3, -1.0}});
             e.polyLine().poly = {3, 1, 1};
             return e; }},
        {"spline", [](API_ElementMemo& m) {
             auto e = Blank(API_SplineID);
             // Unlike the polygons, a spline has no placeholder: three coordinates go with three
             // direction entries, index by index from 0.
             m.coords = HandleOf<API_Coord>({{0, 0}, {2, 1}, {4, 0}});
             m.bezierDirs = HandleOf<API_SplineDir>({{0, 1, 0.3}, {1, 1, 0}, {1, 0, -0.3}});
             return e; }},
        {"fill", [](API_ElementMemo& m) { auto e = Blank(API_HatchID); SquareMemo(m, 0, 0, 4, true); e.hatch().poly = {5, 1, 1}; e.hatch().fillInd = 3; return e; }},
        {"slab", [](API_ElementMemo& m) {
             auto e = Blank(API_SlabID);
             SquareMemo(m, 1, 1, 2);
             // Six entries for five coordinates, because the closed square repeats its first
             // corner as point 5 and entry 0 is the placeholder. Edge data uses the same indices
             // as the coordinates.
             m.edgeTrims = HandleOf<API_EdgeTrim>(std::vector<API_EdgeTrim>(6, API_EdgeTrim{1, 0, 0.25}));
             // Edge pens are a plain pointer block and not a handle, hence the different
             // allocation. It is cleared, so the pen set at index 2 is the one value that stands
             // out when the memo is read back.
             m.edgePens = reinterpret_cast<API_EdgePen*>(BMAllocatePtr(6 * sizeof(API_EdgePen), ALLOCATE_CLEAR, 0));
             m.edgePens[2].pen = 4;
             e.slab().poly = {5, 1, 0};
             e.slab().thickness = 102.5;
             return e; }},
        {"mesh", [](API_ElementMemo& m) { return MeshWithMemo(m); }},
        {"object", [](API_ElementMemo& m) {
             auto e = Blank(API_ObjectID);
             e.object().pos = {10, 20};
             e.object().libInd = 12;
             e.object().xRatio = 2.5;
             API_AddParType p{};
             p.typeID = APIParT_Length;
             std::strcpy(p.name, "A");
             p.value.real = 2.5;
             API_AddParType t{};
             t.typeID = APIParT_CString;
             std::strcpy(t.name, "label");
             t.value.uStr[0] = 'k';
             // An array parameter of 2 by 1 real numbers. Its values live in a handle of their
             // own, nested inside the parameter handle.
             API_AddParType a{};
             a.typeID = APIParT_RealNum;
             a.typeMod = API_ParArray;
             a.dim1 = 2;
             a.dim2 = 1;
             std::strcpy(a.name, "cells");
             // HandleOf copies the three parameters, so the nested array has to be attached to the
             // third entry inside the new handle. Setting it on the local variable afterwards
             // would not reach the memo.
             m.params = HandleOf<API_AddParType>({p, t, a});
             double cells[2] = {1.5, -2.5};
             EXPECT_EQ(NoError, BMPtrToHandle(reinterpret_cast<GSConstPtr>(cells), &(*m.params)[2].value.array, sizeof cells));
             return e; }},
        {"lamp", [](API_ElementMemo&) { auto e = Blank(API_LampID); e.lamp().pos = {1, 2}; e.lamp().libInd = 3; return e; }},
        {"window", [](API_ElementMemo&) { auto e = Blank(API_WindowID); e.window().libInd = 4; e.window().width = 1.2; return e; }},
        {"door", [](API_ElementMemo&) { auto e = Blank(API_DoorID); e.door().libInd = 5; return e; }},
        {"zone", [](API_ElementMemo& m) { auto e = Blank(API_ZoneID); SquareMemo(m, 0, 0, 3); e.zone().poly = {5, 1, 0}; e.zone().libInd = 7; e.zone().roomName[0] = 'R'; return e; }},
        {"text", [](API_ElementMemo& m) {
             auto e = Blank(API_TextID);
             e.text().loc = {2, 2};
             // The umlaut takes more than one byte, and sizeof counts the closing zero as well, so
             // the stored content is longer than the visible text.
             const char txt[] = "Höhe 12";
             GSHandle h = nullptr;
             EXPECT_EQ(NoError, BMPtrToHandle(txt, &h, sizeof txt));
             m.textContent = h;
             m.paragraphs = reinterpret_cast<GSHandle>(HandleOf<API_ParagraphType>({{0, 8, 1, {0, 0, 0}}}));
             return e; }},
        {"sectionMarker", [](API_ElementMemo&) { auto e = Blank(API_CutPlaneID); e.cutPlane().endC = {10, 0}; return e; }},
        {"camera", [](API_ElementMemo&) { auto e = Blank(API_CameraID); e.camera().pos = {3, 3}; e.camera().azimuth = 1.0; return e; }},
    };
}

// The parameter is an index into Cases() and not the case itself, so each test builds its own
// element and memo.
class EveryType : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryType, CreateGetMemoChangeDelete)
{
    kvhost::Session s;
    const TypeCase tc = Cases()[GetParam()];
    API_ElementMemo memo{};
    API_Element e = tc.make(memo);
    // Each type also gets an ID made from its case name. It is checked twice further down: in the
    // memo read back, and through the info string call.
    memo.elemInfoString = new GS::UniString(GS::UniString::FromUTF8(std::string("ID-") + tc.name));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, &memo); })) << tc.name;
    EXPECT_NE(e.header.guid, APINULLGuid);

    // Create writes what it stored, the GUID included, back into the caller's element. That is why
    // the element read from the host can be compared with it byte for byte.
    API_Element got = Get(e.header.guid);
    EXPECT_TRUE(SameBytes(got, e)) << tc.name;

    // Every memo part comes back equal, in new handles.
    API_ElementMemo back{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(e.header.guid, &back, 0x07FFFFFFBFFFFFFFull));
    EXPECT_EQ(VectorOf(memo.coords).size(), VectorOf(back.coords).size());
    if (memo.coords) {
        // Equal content in a different handle: the caller owns what it gets back and can release
        // both memos without touching the same block twice.
        EXPECT_NE(memo.coords, back.coords);
        EXPECT_EQ(0, std::memcmp(*memo.coords, *back.coords, BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords))));
    }
    EXPECT_EQ(VectorOf(memo.pends), VectorOf(back.pends));
    EXPECT_EQ(VectorOf(memo.meshLevelEnds), VectorOf(back.meshLevelEnds));
    EXPECT_EQ(VectorOf(memo.meshPolyZ), VectorOf(back.meshPolyZ));
    EXPECT_EQ(VectorOf(memo.textContent), VectorOf(back.textContent));
    EXPECT_EQ(memo.edgePens != nullptr, back.edgePens != nullptr);
    if (memo.edgePens) {
        EXPECT_EQ(4, back.edgePens[2].pen);
    }
    if (memo.params) {
        ASSERT_NE(back.params, nullptr);
        auto params = VectorOf(back.params);
        ASSERT_EQ(params.size(), 3u);
        EXPECT_STREQ(params[0].name, "A");
        EXPECT_EQ(params[0].value.real, 2.5);
        EXPECT_EQ(params[1].value.uStr[0], 'k');
        ASSERT_NE(params[2].value.array, nullptr);
        // The nested array has to be copied too. If only the outer parameter handle were
        // duplicated, both memos would point to the same array.
        EXPECT_NE(params[2].value.array, (*memo.params)[2].value.array);
        EXPECT_EQ(reinterpret_cast<double*>(*params[2].value.array)[1], -2.5);
    }
    ASSERT_NE(back.elemInfoString, nullptr);
    EXPECT_EQ(back.elemInfoString->ToUTF8(), std::string("ID-") + tc.name);
    BMKillHandle(&back.paragraphs);
    ACAPI_DisposeElemMemoHdls(&back);
    ACAPI_DisposeElemMemoHdls(&memo);

    // The memo is gone by now, so this shows that the host keeps the ID for itself.
    GS::UniString id;
    EXPECT_EQ(NoError, ACAPI_Database_GetElementInfoString(&e.header.guid, &id));
    EXPECT_EQ(id.ToUTF8(), std::string("ID-") + tc.name);

    // Change the drawing order and layer through the header mask only.
    API_Attribute layer{};
    layer.header.typeID = API_LayerID;
    std::strcpy(layer.header.name, "Second");
    ASSERT_EQ(NoError, ACAPI_Attribute_Create(&layer, nullptr));
    // A full copy of the stored element, so that the mask alone picks what is applied: three
    // header fields are altered here and two are marked.
    API_Element values = got;
    values.header.drwIndex = 9;
    values.header.layer = layer.header.index;
    values.header.floorInd = 3;  // not marked: stays
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_HEAD_MASK_SET(mask, drwIndex);
    ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Change(&values, &mask, nullptr, 0, true); }));
    API_Element changed = Get(e.header.guid);
    EXPECT_EQ(changed.header.drwIndex, 9);
    EXPECT_EQ(changed.header.layer, layer.header.index);
    EXPECT_EQ(changed.header.floorInd, got.header.floorInd);
    // The change raises the modification stamp although only header fields were altered. The
    // type's own part must stay the same to the byte, which the comparison after it checks.
    EXPECT_GT(changed.header.modiStamp, got.header.modiStamp);
    EXPECT_EQ(0, std::memcmp(changed.PartBytes(), got.PartBytes(), API_ElementPartSize));

    GS::Array<API_Guid> list;
    list.Push(e.header.guid);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(list); }));
    GSErrCode err;
    Get(e.header.guid, &err);
    EXPECT_EQ(err, APIERR_BADID);
}

// The case names become test names, so they must be unique and consist of letters and digits, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Db, EveryType, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const auto& info) { return std::string(Cases()[info.param].name); });

TEST(Elements, ChangeMaskedPartFieldsOnly)
{
    kvhost::Session s;
    API_ElementMemo memo{};
    API_Element mesh = MeshWithMemo(memo);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&mesh, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    // Two fields of the mesh are altered and one is marked. The memo argument is null in the call
    // below, so the points are left alone.
    API_Element values = mesh;
    values.mesh().skirtLevel = 9.5;
    values.mesh().level = 100;  // not marked
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, skirtLevel);
    GS::Array<API_Guid> one;
    one.Push(mesh.header.guid);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_ChangeParameters(one, &values, nullptr, &mask); }));
    API_Element got = Get(mesh.header.guid);
    EXPECT_EQ(got.mesh().skirtLevel, 9.5);
    EXPECT_EQ(got.mesh().level, mesh.mesh().level);
}

// The object is created without a memo and the mask marks no field. The parameters still arrive,
// which shows that the memo's parameter handle is applied independently of the element mask.
TEST(Elements, ChangeParametersReplacesTheParameterHandle)
{
    kvhost::Session s;
    API_Element obj = Blank(API_ObjectID);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&obj, nullptr); }));
    API_AddParType p{};
    p.typeID = APIParT_Length;
    std::strcpy(p.name, "B");
    p.value.real = 4.0;
    API_ElementMemo memo{};
    memo.params = HandleOf<API_AddParType>({p});
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    GS::Array<API_Guid> one;
    one.Push(obj.header.guid);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_ChangeParameters(one, &obj, &memo, &mask); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    API_ElementMemo back{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(obj.header.guid, &back, APIMemoMask_AddPars));
    ASSERT_EQ(VectorOf(back.params).size(), 1u);
    EXPECT_EQ((*back.params)[0].value.real, 4.0);
    ACAPI_DisposeElemMemoHdls(&back);
}

// Same shape as TypeCase, but the function returns an element and memo that do not fit together,
// so create has to refuse them.
struct BadMemo {
    const char* name;
    std::function<API_Element(API_ElementMemo&)> make;
};

class RefusedMemo : public ::testing::TestWithParam<std::size_t> {};

std::vector<BadMemo> BadMemos()
{
    // A valid fill to start from: a closed square with 5 coordinates, 1 contour and no arcs. Each
    // fill case spoils one thing in it, so a refusal can be traced to that one rule.
    auto fill = [](API_ElementMemo& m) {
        API_Element e = Blank(API_HatchID);
        SquareMemo(m, 0, 0, 1);
        e.hatch().poly = {5, 1, 0};
        return e;
    };
    // Some of the numbers: with 5 coordinates, a count of 9 runs past the handle, a contour end of
    // 4 stops short of the last point, and an arc from 5 to 6 ends beyond it. Moving coordinate 5
    // to x = 0.5 takes it off coordinate 1, so the contour is open. The last case is a sound fill
    // that carries parameters, which a fill does not have.
    return {
        {"noMemo", [](API_ElementMemo&) { auto e = Blank(API_HatchID); e.hatch().poly = {5, 1, 0}; return e; }},
        {"countBeyondCoords", [&](API_ElementMemo& m) { auto e = fill(m); e.hatch().poly.nCoords = 9; return e; }},
        {"contourNotClosed", [&](API_ElementMemo& m) { auto e = fill(m); (*m.coords)[5].x = 0.5; return e; }},
        {"lastEndNotCount", [&](API_ElementMemo& m) { auto e = fill(m); (*m.pends)[1] = 4; return e; }},
        {"arcCountBeyondArcs", [&](API_ElementMemo& m) { auto e = fill(m); e.hatch().poly.nArcs = 1; return e; }},
        {"arcPastTheEnd", [&](API_ElementMemo& m) { auto e = fill(m); m.parcs = HandleOf<API_PolyArc>({{5, 6, 0.3}}); e.hatch().poly.nArcs = 1; return e; }},
        {"nanCoordinate", [&](API_ElementMemo& m) { auto e = fill(m); (*m.coords)[2].y = NAN; return e; }},
        {"meshLevelEndsBeyondPoints", [](API_ElementMemo& m) { auto e = MeshWithMemo(m); (*m.meshLevelEnds)[1] = 4; return e; }},
        {"meshLevelEndsNotIncreasing", [](API_ElementMemo& m) { auto e = MeshWithMemo(m); (*m.meshLevelEnds)[0] = 3; return e; }},
        {"meshWithoutZ", [](API_ElementMemo& m) { auto e = MeshWithMemo(m); GSHandle h = reinterpret_cast<GSHandle>(m.meshPolyZ); BMKillHandle(&h); m.meshPolyZ = nullptr; return e; }},
        {"splineWithoutDirections", [](API_ElementMemo& m) { auto e = Blank(API_SplineID); m.coords = HandleOf<API_Coord>({{0, 0}, {1, 1}}); return e; }},
        {"paramsOnAFill", [&](API_ElementMemo& m) { auto e = fill(m); m.params = HandleOf<API_AddParType>({API_AddParType{}}); return e; }},
    };
}

TEST_P(RefusedMemo, CreateRefusesAndStoresNothing)
{
    kvhost::Session s;
    const BadMemo bad = BadMemos()[GetParam()];
    API_ElementMemo memo{};
    API_Element e = bad.make(memo);
    // The error code is left open, as the cases break different rules. What counts is that no
    // element is stored and that the failed command leaves no undo step.
    const GSErrCode err = Command([&] { return ACAPI_Element_Create(&e, &memo); });
    EXPECT_NE(err, NoError) << bad.name;
    // A refused create does not take over the memo; its handles are still the caller's to release.
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_TRUE(kvhost::AllElements().empty());
    EXPECT_EQ(kvhost::UndoDepth(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Db, RefusedMemo, ::testing::Range<std::size_t>(0, BadMemos().size()),
                         [](const auto& info) { return std::string(BadMemos()[info.param].name); });

TEST(Elements, ChangesNeedAnUndoableCommand)
{
    kvhost::Session s;
    API_Element e = Blank(API_HotspotID);
    // The element is an ordinary hotspot, so the missing command is the one reason for the
    // refusal. The delete and user data calls below likewise name an element that exists.
    EXPECT_EQ(APIERR_NEEDSUNDOSCOPE, ACAPI_Element_Create(&e, nullptr));
    API_Guid g;
    ASSERT_EQ(NoError, CreateHotspot(1, 1, &g));
    GS::Array<API_Guid> list;
    list.Push(g);
    EXPECT_EQ(APIERR_NEEDSUNDOSCOPE, ACAPI_Element_Delete(list));
    API_Elem_Head head{};
    head.guid = g;
    EXPECT_EQ(APIERR_NEEDSUNDOSCOPE, ACAPI_Element_DeleteUserData(&head));
}

TEST(Elements, ListsByTypeInCreationOrderWithFilters)
{
    kvhost::Session s;
    // Story 0 is the active one. The hotspot put on story 1 further down is what the active-floor
    // filter has to leave out.
    kvhost::SetStories({{0, 0.0, "Ground"}, {1, 3.0, "First"}}, 0);
    std::vector<API_Guid> hotspots;
    for (int i = 0; i < 5; ++i) {
        API_Guid g;
        ASSERT_EQ(NoError, CreateHotspot(i, 0, &g));
        hotspots.push_back(g);
    }
    API_Element line = Blank(API_LineID);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&line, nullptr); }));
    // One hotspot on the first story, one on a hidden layer.
    API_Attribute hidden{};
    hidden.header.typeID = API_LayerID;
    hidden.header.flags = APILay_Hidden;
    std::strcpy(hidden.header.name, "Hidden");
    ASSERT_EQ(NoError, ACAPI_Attribute_Create(&hidden, nullptr));
    API_Element upper = Blank(API_HotspotID);
    upper.header.floorInd = 1;
    API_Element onHidden = Blank(API_HotspotID);
    onHidden.header.layer = hidden.header.index;
    // Both go into one command. If the first create fails, its error is returned and the second is
    // not tried.
    ASSERT_EQ(NoError, Command([&] {
        GSErrCode e1 = ACAPI_Element_Create(&upper, nullptr);
        return e1 ? e1 : ACAPI_Element_Create(&onHidden, nullptr);
    }));

    GS::Array<API_Guid> list;
    ASSERT_EQ(NoError, ACAPI_Element_GetElemList(API_HotspotID, &list));
    // Five plain hotspots, one on the upper story and one on the hidden layer. Without a filter,
    // neither story nor layer matters.
    ASSERT_EQ(list.GetSize(), 7u);
    for (std::size_t i = 0; i < hotspots.size(); ++i)
        EXPECT_EQ(list[UInt32(i)], hotspots[i]);
    // The list still holds seven entries from the call before. A size of 5 shows that the call
    // replaces the content and does not append to it; the two dropped are the upper and the hidden
    // hotspot.
    ASSERT_EQ(NoError, ACAPI_Element_GetElemList(API_HotspotID, &list, APIFilt_OnVisLayer | APIFilt_OnActFloor));
    EXPECT_EQ(list.GetSize(), 5u);
    // This type ID stands for all types here: the seven hotspots and the line.
    ASSERT_EQ(NoError, ACAPI_Element_GetElemList(API_ZombieElemID, &list));
    EXPECT_EQ(list.GetSize(), 8u);
    // With no filter flags an existing element passes, whichever story it is on. The null GUID
    // names no element and fails even then.
    EXPECT_TRUE(ACAPI_Element_Filter(upper.header.guid));
    EXPECT_FALSE(ACAPI_Element_Filter(upper.header.guid, APIFilt_OnActFloor));
    EXPECT_FALSE(ACAPI_Element_Filter(onHidden.header.guid, APIFilt_OnVisLayer));
    EXPECT_FALSE(ACAPI_Element_Filter(APINULLGuid));
}

// Reads of elements one after another: in list order, backwards, by strides,
// back and forth, over deleted ones, with lines between the hotspots.
TEST(Elements, EachReadFindsTheElementAskedForWhateverTheOrder)
{
    kvhost::Session s;
    std::vector<API_Guid> hotspots;
    std::vector<API_Guid> all;
    ASSERT_EQ(NoError, Command([&] {
        for (int i = 0; i < 40; ++i) {
            // Every i with i % 3 == 1 becomes a line, which gives 13 lines and 27 hotspots. A
            // hotspot carries its i as x, so a read that returns a neighbour's data is noticed.
            API_Element e = Blank(i % 3 == 1 ? API_LineID : API_HotspotID);
            if (e.header.typeID == API_HotspotID)
                e.hotspot().pos = {double(i), 0};
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                return err;
            all.push_back(e.header.guid);
            if (e.header.typeID == API_HotspotID)
                hotspots.push_back(e.header.guid);
        }
        return NoError;
    }));
    // Every fifth hotspot goes: numbers 0, 5, 10, 15, 20 and 25 of the hotspots, which are i = 0,
    // 8, 15, 23, 30 and 38 among all elements. The gaps are spread over the whole range, the very
    // first element included.
    GS::Array<API_Guid> doomed;
    for (std::size_t i = 0; i < hotspots.size(); i += 5)
        doomed.Push(hotspots[i]);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(doomed); }));
    auto isDoomed = [&](const API_Guid& g) {
        for (const API_Guid& d : doomed)
            if (d == g)
                return true;
        return false;
    };

    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < all.size(); ++i)
        order.push_back(i);
    // The condition tests i before lowering it, so the body runs from 39 down to 0 and the
    // unsigned index does not wrap inside the loop.
    for (std::size_t i = all.size(); i-- > 0;)
        order.push_back(i);
    for (std::size_t i = 0; i < all.size(); i += 7)
        order.push_back(i);
    // Gives 1, 0, 2, 1, 3, 2 and so on: each step forward is followed by one back. With the
    // forward run, the backward run and the stride of 7 this makes 40 + 40 + 6 + 78 = 164 reads.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        order.push_back(i + 1);
        order.push_back(i);
    }
    for (std::size_t i : order) {
        // A fresh struct for each read, with nothing but the GUID set. Type and position can then
        // come only from the host, not from the read before.
        API_Element e{};
        e.header.guid = all[i];
        const GSErrCode err = ACAPI_Element_Get(&e);
        if (isDoomed(all[i])) {
            EXPECT_EQ(APIERR_BADID, err) << i;
            continue;
        }
        ASSERT_EQ(NoError, err) << i;
        EXPECT_EQ(all[i], e.header.guid) << i;
        EXPECT_EQ(i % 3 == 1 ? API_LineID : API_HotspotID, e.header.typeID) << i;
        if (e.header.typeID == API_HotspotID) {
            EXPECT_EQ(double(i), e.hotspot().pos.x) << i;
        }
    }
}

// An observer goes on the element named, whichever element was read last: the one just made,
// an older one, one read just before another; once per element however often it is attached.
// A deleted element and an unknown GUID take none.
TEST(Elements, ObserversGoOnTheElementNamedWhateverWasReadLast)
{
    kvhost::Session s;
    std::vector<API_Guid> made;
    std::vector<bool> attached;
    ASSERT_EQ(NoError, Command([&] {
        for (int i = 0; i < 12; ++i) {
            API_Element e = Blank(API_HotspotID);
            e.hotspot().pos = {double(i), 0};
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                return err;
            made.push_back(e.header.guid);
            // Every third one right after it was made, as an import does.
            if (i % 3 == 0 && ACAPI_Element_AttachObserver(e.header.guid) != NoError)
                return APIERR_GENERAL;
        }
        return NoError;
    }));
    // The expected state, kept beside the host's: so far elements 0, 3, 6 and 9.
    for (int i = 0; i < 12; ++i)
        attached.push_back(i % 3 == 0);
    GS::Array<API_Guid> doomed;
    doomed.Push(made[4]);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(doomed); }));
    // Each attached after reading another element.
    for (std::size_t i : {11u, 1u, 0u, 7u, 7u, 2u}) {
        API_Element other{};
        // Reads the element five places further on, wrapping at 12. For i = 11 that would be (11 +
        // 5) % 12 = 4, the deleted one, so 5 is read instead.
        other.header.guid = made[(i + 5) % 12 == 4 ? 5 : (i + 5) % 12];
        ASSERT_EQ(NoError, ACAPI_Element_Get(&other));
        EXPECT_EQ(NoError, ACAPI_Element_AttachObserver(made[i])) << i;
        attached[i] = true;
    }
    EXPECT_EQ(APIERR_BADID, ACAPI_Element_AttachObserver(made[4]));
    // Flipping bits of a real GUID gives one that differs from it but is not null, so the refusal
    // is for an unknown element and not for an empty GUID.
    API_Guid unknown = made[0];
    unknown.lo ^= 0x5A5A5A5A5A5A5A5Aull;
    EXPECT_EQ(APIERR_BADID, ACAPI_Element_AttachObserver(unknown));
    // Looks straight into the host's store, because the number of observers is checked there as
    // well as the flag of each element.
    const kvhost::db::Elements& elements = kvhost::db::GetProject().elements;
    std::size_t count = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(elements.Observed(made[i]), bool(attached[i]) && i != 4) << i;
        count += attached[i] && i != 4;
    }
    EXPECT_FALSE(elements.Observed(unknown));
    // The host's running count must agree with the elements found observed one by one: 0, 1, 2, 3,
    // 6, 7, 9 and 11, so 8, despite the repeated attachments.
    EXPECT_EQ(elements.observed, count);
}

TEST(Elements, UserDataIsByteExactOfAnySize)
{
    kvhost::Session s;
    API_Guid g;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &g));
    GSErrCode err;
    GetUserData(g, &err);
    EXPECT_EQ(err, APIERR_NOUSERDATA);
    // Each block replaces the one before on the same element, growing from nothing to 70000 bytes.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(600), std::size_t(650), std::size_t(70000)}) {
        std::vector<char> bytes(size);
        // The values run 3, 10, 17 and so on, and repeat only after 256 bytes, so a small shift or
        // a cut shows up. Longer blocks also contain zeros, for instance at i = 219, where 7 * 219
        // + 3 = 1536 = 6 * 256.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + 3) & 0xFF);
        ASSERT_EQ(NoError, SetUserData(g, bytes, 2, 0x5757));
        EXPECT_EQ(GetUserData(g), bytes) << size;
    }
    // The version and the sign are stored with the block and come back from the same call. The
    // handle it returns belongs to the caller, who frees it here.
    API_Elem_Head head{};
    head.guid = g;
    API_UserData ud{};
    ASSERT_EQ(NoError, ACAPI_Element_GetUserData(&head, &ud));
    EXPECT_EQ(ud.dataVersion, 2);
    EXPECT_EQ(ud.platformSign, 0x5757);
    BMKillHandle(&ud.dataHdl);
    const UInt32 stamp = Get(g).header.modiStamp;
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_DeleteUserData(&head); }));
    GetUserData(g, &err);
    EXPECT_EQ(err, APIERR_NOUSERDATA);
    EXPECT_EQ(Get(g).header.modiStamp, stamp);  // user data does not touch the stamp
}

// Blocks that end inside and outside the element's own few bytes, with zeros inside and at
// the end, written one after another on elements made in the same command (their blocks are
// changed in place) and on one made before (copied): each reads back byte for byte, and
// undo and redo give each element's blocks back as they were.
TEST(Elements, UserDataChangedInPlaceKeepsEveryBlockExact)
{
    kvhost::Session s;
    // Writes the fill character at every third index up to lastNonZero and at lastNonZero itself;
    // the rest is zero. block(600, 5, 'a') has it at 0, 3 and 5. When lastNonZero equals the size,
    // the second write is skipped, the last fill is at 597, and the block ends in two zeros.
    auto block = [](std::size_t size, std::size_t lastNonZero, char fill) {
        std::vector<char> b(size, 0);
        for (std::size_t i = 0; i < size && i <= lastNonZero; i += 3)
            b[i] = fill;
        if (lastNonZero < size)
            b[lastNonZero] = fill;
        return b;
    };
    // Neighbouring blocks differ in length or in where their last non-zero byte sits, such as 15
    // then 16 or 63 then 64. Long ones are followed by short ones, an empty one and one of zeros
    // only, so bytes left over from an earlier write would show.
    const std::vector<std::vector<char>> blocks = {
        block(600, 5, 'a'),     block(600, 15, 'b'),   block(600, 16, 'c'),  block(600, 63, 'd'),
        block(600, 64, 'e'),    block(600, 599, 'f'),  block(600, 9, 'g'),   std::vector<char>(600, 0),
        block(17, 16, 'h'),     block(650, 0, 'i'),    {},                   block(8, 7, 'j'),
        block(72, 71, 'k'),     block(600, 600, 'l'),  block(600, 7, 'm'),
    };
    API_Guid before;
    ASSERT_EQ(NoError, CreateHotspot(9, 9, &before));
    std::vector<API_Guid> made;
    std::vector<std::vector<char>> seen;
    // Calls the API directly and relies on the command around it. The handle is freed after the
    // call, so the host must have copied the bytes. An empty block still passes a handle, of size
    // 0, and only the copying is skipped.
    auto setOn = [](const API_Guid& g, const std::vector<char>& bytes) {
        API_Elem_Head head{};
        head.guid = g;
        API_UserData ud{};
        ud.dataVersion = 3;
        ud.platformSign = 0x6D6D;
        ud.dataHdl = BMAllocateHandle(GSSize(bytes.size()), 0, 0);
        if (!bytes.empty())
            std::memcpy(*ud.dataHdl, bytes.data(), bytes.size());
        const GSErrCode err = ACAPI_Element_SetUserData(&head, &ud);
        BMKillHandle(&ud.dataHdl);
        return err;
    };
    ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
        for (int k = 0; k < 2; ++k) {
            API_Element e = Blank(API_HotspotID);
            e.hotspot().pos = {double(k), 0};
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                return err;
            made.push_back(e.header.guid);
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // The second new element runs three blocks ahead, so in the last round, i = 14, it
            // gets block (14 + 3) % 15 = 2. A write that landed on the other new element would be
            // seen at once.
            for (const API_Guid& g : {made[0], made[1], before})
                if (GSErrCode err = setOn(g, blocks[(i + (g == made[1] ? 3 : 0)) % blocks.size()]))
                    return err;
            // Read back inside the command, so each write must be visible before the command ends.
            EXPECT_EQ(GetUserData(made[0]), blocks[i]) << i;
            EXPECT_EQ(GetUserData(made[1]), blocks[(i + 3) % blocks.size()]) << i;
            EXPECT_EQ(GetUserData(before), blocks[i]) << i;
        }
        return NoError;
    }));
    const std::vector<char> last0 = GetUserData(made[0]);
    const std::vector<char> last1 = GetUserData(made[1]);
    EXPECT_EQ(last0, blocks.back());
    GSErrCode err;
    // The creations and all 45 writes were one command, so a single undo removes them. The new
    // elements are then unknown, while the older hotspot exists but has no user data: two
    // different errors.
    ASSERT_TRUE(kvhost::Undo());
    GetUserData(made[0], &err);
    EXPECT_EQ(err, APIERR_BADID);
    GetUserData(before, &err);
    EXPECT_EQ(err, APIERR_NOUSERDATA);
    // Redo brings the elements back under the same GUIDs, each with the last block it held and not
    // with an earlier one.
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(GetUserData(made[0]), last0);
    EXPECT_EQ(GetUserData(made[1]), last1);
    EXPECT_EQ(GetUserData(before), blocks.back());
    API_Elem_Head head{};
    head.guid = made[1];
    API_UserData ud{};
    ASSERT_EQ(NoError, ACAPI_Element_GetUserData(&head, &ud));
    EXPECT_EQ(ud.dataVersion, 3);
    BMKillHandle(&ud.dataHdl);
}

// Refusals leave every block as it was: a deleted element, an unknown GUID, no command, a
// refused call; and records written in turn on elements made now and before, the same one
// again after another, come back exactly, and undo gives back what each held.
TEST(Elements, UserDataRefusedOrWrittenInTurnKeepsEachElementsBlock)
{
    kvhost::Session s;
    API_Guid before, doomed;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &before));
    ASSERT_EQ(NoError, CreateHotspot(1, 0, &doomed));
    // The zero in the middle makes sure that the length comes from the handle and the data is not
    // treated as text.
    ASSERT_EQ(NoError, SetUserData(before, {'o', 0, 'l', 'd'}));
    GS::Array<API_Guid> list;
    list.Push(doomed);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(list); }));
    // A picture of the whole project. It must be the same after all the refusals, and again after
    // the undo further down.
    const std::string start = kvhost::ProjectJson();

    EXPECT_EQ(APIERR_BADID, SetUserData(doomed, {'x'}));
    EXPECT_EQ(APIERR_BADID, SetUserData(API_Guid{12345, 678}, {'x'}));
    s.FailNext("ACAPI_Element_SetUserData", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, SetUserData(before, {'x'}));
    API_Elem_Head head{};
    head.guid = before;
    API_UserData ud{};
    // A real one-byte handle, so that the call lacks nothing but the command.
    ud.dataHdl = BMAllocateHandle(1, ALLOCATE_CLEAR, 0);
    EXPECT_EQ(APIERR_NEEDSUNDOSCOPE, ACAPI_Element_SetUserData(&head, &ud));
    BMKillHandle(&ud.dataHdl);
    EXPECT_EQ(kvhost::ProjectJson(), start);

    // A long run of zeros with a single other byte at 70, to be written over short blocks and to
    // be replaced by one.
    std::vector<char> big(600, 0);
    big[70] = 'z';
    API_Guid a{}, b{};
    ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
        for (API_Guid* g : {&a, &b}) {
            API_Element e = Blank(API_HotspotID);
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                return err;
            *g = e.header.guid;
        }
        // The first new element goes from 1 byte to 600 and down to 2, with writes to other
        // elements in between. Its last block ends in a zero, which must survive as part of the
        // data.
        const std::vector<std::pair<API_Guid, std::vector<char>>> writes = {
            {a, {'a'}}, {before, {'b', 0, 0}}, {a, big}, {b, {'c'}}, {before, big}, {a, {'d', 0}}};
        for (const auto& [g, bytes] : writes)
            if (GSErrCode err = SetUserData(g, bytes))
                return err;
        return NoError;
    }));
    EXPECT_EQ(GetUserData(a), (std::vector<char>{'d', 0}));
    EXPECT_EQ(GetUserData(b), std::vector<char>{'c'});
    EXPECT_EQ(GetUserData(before), big);
    const std::string after = kvhost::ProjectJson();
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(kvhost::ProjectJson(), start);
    // The older element was written twice in the command. Undo returns to what it held before the
    // command and not to the first of the two writes.
    EXPECT_EQ(GetUserData(before), (std::vector<char>{'o', 0, 'l', 'd'}));
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(kvhost::ProjectJson(), after);
}

TEST(Elements, DefaultsKeepTheCallersParameters)
{
    kvhost::Session s;
    API_Element def{};
    def.header.typeID = API_ObjectID;
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetDefaults(&def, &memo));
    EXPECT_EQ(def.object().xRatio, 1.0);
    def.object().libInd = 42;
    API_AddParType p{};
    p.typeID = APIParT_Length;
    std::strcpy(p.name, "A");
    p.value.real = 3.0;
    memo.params = HandleOf<API_AddParType>({p});
    // Only the library index is marked; the parameters travel in the memo and need no mark.
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, libInd);
    ASSERT_EQ(NoError, ACAPI_Element_ChangeDefaults(&def, &memo, &mask));
    (*memo.params)[0].value.real = 99.0;  // the host holds its own copy
    ACAPI_DisposeElemMemoHdls(&memo);
    // A second struct with just the type set, so the values checked below can come only from the
    // stored defaults. The parameter must still be 3.0, not the 99.0 written into the caller's
    // handle after the call.
    API_Element again{};
    again.header.typeID = API_ObjectID;
    ASSERT_EQ(NoError, ACAPI_Element_GetDefaults(&again, &memo));
    EXPECT_EQ(again.object().libInd, 42);
    ASSERT_NE(memo.params, nullptr);
    EXPECT_EQ((*memo.params)[0].value.real, 3.0);
    ACAPI_DisposeElemMemoHdls(&memo);
}

TEST(Elements, NeigsByType)
{
    // The starting values are ones that the first lookup must overwrite, so a call that answers
    // true without writing would be caught. These lookups run before any session is open and so
    // must not depend on one.
    API_NeigID neig = 0;
    Int32 index = -1;
    EXPECT_TRUE(kvhost::db::NeigOfElemType(API_HotspotID, &neig, &index));
    EXPECT_EQ(neig, 50);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(kvhost::db::NeigOfElemType(API_WindowID, &neig, &index));
    EXPECT_EQ(neig, 10);
    EXPECT_EQ(index, 0);
    // Groups and hotlinks have no neig of their own, and the lookup says so by returning false.
    EXPECT_FALSE(kvhost::db::NeigOfElemType(API_GroupID, &neig, &index));
    EXPECT_FALSE(kvhost::db::NeigOfElemType(API_HotlinkID, &neig, &index));
    kvhost::Session s;
    API_ElemTypeID type;
    // The opposite direction, through the API: from a neig to the type it belongs to. Zero and a
    // number outside the known ones are refused as bad parameters.
    ASSERT_EQ(NoError, ACAPI_Goodies_NeigIDToElemType(55, &type));
    EXPECT_EQ(type, API_SectElemID);
    ASSERT_EQ(NoError, ACAPI_Goodies_NeigIDToElemType(22, &type));
    EXPECT_EQ(type, API_MeshID);
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Goodies_NeigIDToElemType(0, &type));
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Goodies_NeigIDToElemType(9999, &type));
}

}  // namespace
