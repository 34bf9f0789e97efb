// Stored records: every element type and user-data blocks of every length come back exactly
// as written, also across undo and redo.
#include "Fixtures.h"
#include "db/Store.h"

#include <cstring>
#include <string_view>

using namespace dbtest;
using namespace kvhost::db;

namespace {

const API_ElemTypeID kEveryType[] = {
    API_WindowID,   API_DoorID,      API_ObjectID,    API_LampID,      API_SlabID,
    API_MeshID,     API_TextID,      API_ZoneID,      API_HatchID,     API_LineID,
    API_PolyLineID, API_ArcID,       API_CircleID,    API_SplineID,    API_HotspotID,
    API_CutPlaneID, API_ElevationID, API_InteriorElevationID, API_CameraID, API_CamSetID,
    API_GroupID,    API_SectElemID,  API_HotlinkID,
};

// A record of `type` with every header and part field set, each byte from `seed` on, and
// nothing else: what the host keeps of a record.
API_Element Filled(API_ElemTypeID type, unsigned seed)
{
    API_Element e;
    std::memset(&e, 0, sizeof e);
    e.header.typeID = type;
    auto fill = [&seed](unsigned char* at, const Field& f) {
        if (f.kind == FieldKind::Bool) {
            *at = 1;
            return;
        }
        for (std::size_t b = 0; b < f.size; ++b)
            at[b] = static_cast<unsigned char>(seed++ * 37 + 11);
    };
    auto* header = reinterpret_cast<unsigned char*>(&e.header);
    for (const Field& f : HeaderFields())
        if (f.offset >= sizeof(API_ElemTypeID) + sizeof(API_ElemVariationID) + sizeof(API_Guid))
            fill(header + f.offset, f);
    for (const Field& f : PartFields(type))
        fill(e.PartBytes() + f.offset, f);
    e.header.guid = GSGuid2APIGuid(GS::Guid::Generate());
    return e;
}

bool Same(const API_Element& a, const API_Element& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

API_Element Read(const API_Guid& guid, GSErrCode* err = nullptr)
{
    API_Element e;
    std::memset(&e, 0xA5, sizeof e);  // what is not written must come back zero
    e.header.guid = guid;
    const GSErrCode got = ACAPI_Element_Get(&e);
    if (err)
        *err = got;
    return e;
}

// Stores `record` (a new element or a new version of one) as one undoable command.
GSErrCode Store(const API_Element& record)
{
    return RunCommand("Store", [&]() -> GSErrCode {
        auto data = std::make_shared<ElemData>();
        data->db = GetProject().current;
        data->elem = record;
        if (GetProject().elements.Contains(record.header.guid)) {
            WriteElement(record.header.guid, std::move(data));
            return NoError;
        }
        return WriteNewElement(std::move(data));
    });
}

class EveryStoredType : public ::testing::TestWithParam<API_ElemTypeID> {};

TEST_P(EveryStoredType, TheRecordAsStoredIsTheRecordWritten)
{
    kvhost::Session s;
    const API_ElemTypeID type = GetParam();
    const API_Element written = Filled(type, 1);

    const StoredElement stored = written;
    EXPECT_EQ(stored.PartSize(), FindType(type)->partSize);
    EXPECT_TRUE(Same(stored.Full(), written));
    StoredElement copy = stored;
    EXPECT_TRUE(Same(copy.Full(), written));
    copy = Filled(type, 500);
    EXPECT_FALSE(Same(copy.Full(), written));
    copy = stored;
    EXPECT_TRUE(Same(API_Element(copy), written));

    // Built field by field: the header's type first, then its part.
    StoredElement built;
    built.header = written.header;
    std::memcpy(built.PartBytes(), written.PartBytes(), FindType(type)->partSize);
    EXPECT_TRUE(Same(built.Full(), written));
}

TEST_P(EveryStoredType, ReadBackThroughUndoAndRedoExactly)
{
    kvhost::Session s;
    const API_ElemTypeID type = GetParam();
    const API_Element first = Filled(type, 1);
    API_Element second = Filled(type, 900);
    second.header.guid = first.header.guid;

    ASSERT_EQ(NoError, Store(first));
    EXPECT_TRUE(Same(Read(first.header.guid), first));
    ASSERT_EQ(NoError, Store(second));
    EXPECT_TRUE(Same(Read(first.header.guid), second));

    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(Same(Read(first.header.guid), first));
    ASSERT_TRUE(kvhost::Undo());
    GSErrCode err = NoError;
    (void)Read(first.header.guid, &err);
    EXPECT_EQ(err, APIERR_BADID);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_TRUE(Same(Read(first.header.guid), first));
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_TRUE(Same(Read(first.header.guid), second));
}

// A record of `type` with the fields of Filled and every other byte not zero.
API_Element Garbled(API_ElemTypeID type)
{
    const API_Element fields = Filled(type, 3);
    API_Element e;
    std::memset(&e, 0xC3, sizeof e);
    e.header.typeID = type;
    e.header.guid = fields.header.guid;
    const auto* from = reinterpret_cast<const unsigned char*>(&fields.header);
    auto* to = reinterpret_cast<unsigned char*>(&e.header);
    for (const Field& f : HeaderFields())
        std::memcpy(to + f.offset, from + f.offset, f.size);
    for (const Field& f : PartFields(type))
        std::memcpy(e.PartBytes() + f.offset, fields.PartBytes() + f.offset, f.size);
    return e;
}

// What a stored record keeps of `e`: its type's part, the rest of the part zero.
API_Element Kept(API_Element e)
{
    const std::size_t part = FindType(e.header.typeID)->partSize;
    std::memset(e.PartBytes() + part, 0, API_ElementPartSize - part);
    return e;
}

// Made canonical where it is stored, a record loses the same bytes as the whole record does.
TEST_P(EveryStoredType, NormalisedInPlaceAsTheWholeRecordIs)
{
    kvhost::Session s;
    const API_ElemTypeID type = GetParam();
    API_Element whole = Garbled(type);
    StoredElement stored = whole;
    Normalise(whole);
    Normalise(stored);
    EXPECT_EQ(stored.PartSize(), FindType(type)->partSize);
    EXPECT_TRUE(Same(stored.Full(), Kept(whole)));
    // The fields survive: a record of fields alone is canonical already.
    const API_Element fields = Filled(type, 3);
    StoredElement plain = fields;
    Normalise(plain);
    EXPECT_TRUE(Same(plain.Full(), fields));
}

INSTANTIATE_TEST_SUITE_P(Db, EveryStoredType, ::testing::ValuesIn(kEveryType),
                         [](const auto& info) { return std::string(FindType(info.param)->name); });

// A new element's record is built from the caller's: stored canonical under its new GUID, while
// the caller gets the stored header back and keeps its part as given.
TEST(StoredRecord, AMadeElementIsStoredCanonicalAndTheCallerKeepsItsPart)
{
    // Parts held inside the record, filling it, and in a block of their own.
    for (API_ElemTypeID type : {API_HotspotID, API_LineID, API_ArcID}) {
        SCOPED_TRACE(FindType(type)->name);
        kvhost::Session s;
        API_Element e = Garbled(type);
        e.header.layer = 1;
        e.header.floorInd = 0;
        e.header.groupGuid = APINULLGuid;
        e.header.hotlinkGuid = APINULLGuid;
        e.header.hasMemo = true;
        const API_Element given = e;
        ASSERT_EQ(NoError, RunCommand("Make", [&] { return ACAPI_Element_Create(&e, nullptr); }));
        EXPECT_EQ(0, std::memcmp(e.PartBytes(), given.PartBytes(), API_ElementPartSize));
        EXPECT_NE(e.header.guid, given.header.guid);
        EXPECT_FALSE(e.header.hasMemo);

        API_Element want = given;
        want.header.guid = e.header.guid;
        want.header.modiStamp = e.header.modiStamp;
        want.header.hasMemo = false;
        Normalise(want);
        want = Kept(want);
        const API_Element stored = Read(e.header.guid);
        EXPECT_TRUE(Same(stored, want));
        EXPECT_EQ(e.header.typeID, want.header.typeID);
        EXPECT_EQ(e.header.layer, want.header.layer);
        EXPECT_EQ(e.header.variationID, want.header.variationID);
        EXPECT_EQ(e.header.drwIndex, want.header.drwIndex);
        EXPECT_EQ(e.header.locked, want.header.locked);
    }
}

// User data blocks around the length kept inside the record and beyond it, with and without
// trailing zeros.
struct BlockCase {
    const char* name;
    std::size_t size;     // the whole block
    std::size_t written;  // bytes from the start that are not zero
};

class UserBlocks : public ::testing::TestWithParam<BlockCase> {};

std::vector<char> BlockOf(const BlockCase& c, char first)
{
    std::vector<char> bytes(c.size, 0);
    for (std::size_t k = 0; k < c.written; ++k)
        bytes[k] = char(first + k % 50);
    return bytes;
}

std::vector<char> UserDataOf(const API_Guid& guid)
{
    API_Elem_Head head{};
    head.guid = guid;
    API_UserData data{};
    if (ACAPI_Element_GetUserData(&head, &data) != NoError)
        return {};
    std::vector<char> bytes(*data.dataHdl, *data.dataHdl + BMGetHandleSize(data.dataHdl));
    BMKillHandle(&data.dataHdl);
    return bytes;
}

GSErrCode SetUserDataOf(const API_Guid& guid, const std::vector<char>& bytes)
{
    return Command([&]() -> GSErrCode {
        API_Elem_Head head{};
        head.guid = guid;
        API_UserData data{};
        data.dataVersion = 2;
        data.platformSign = 0x6D6D;
        data.dataHdl = BMAllocateHandle(GSSize(bytes.size()), ALLOCATE_CLEAR, 0);
        if (!bytes.empty())
            std::memcpy(*data.dataHdl, bytes.data(), bytes.size());
        const GSErrCode err = ACAPI_Element_SetUserData(&head, &data);
        BMKillHandle(&data.dataHdl);
        return err;
    });
}

TEST_P(UserBlocks, ComeBackByteForByteThroughUndoAndRedo)
{
    kvhost::Session s;
    const BlockCase c = GetParam();
    API_Element point = Blank(API_HotspotID);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&point, nullptr); }));
    const std::vector<char> first = BlockOf(c, 'a'), second = BlockOf(c, 'A');

    ASSERT_EQ(NoError, SetUserDataOf(point.header.guid, first));
    EXPECT_EQ(UserDataOf(point.header.guid), first);
    ASSERT_EQ(NoError, SetUserDataOf(point.header.guid, second));
    EXPECT_EQ(UserDataOf(point.header.guid), second);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(UserDataOf(point.header.guid), first);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(UserDataOf(point.header.guid), second);

    // A copy of the element carries the block too.
    std::vector<API_Guid> copies{point.header.guid};
    API_ActTranPars drag{};
    drag.typeID = APIEdit_Drag;
    drag.theDisp = {1, 0, 0};
    ASSERT_EQ(NoError, EditElements(copies, drag, false));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0], point.header.guid);
    EXPECT_EQ(UserDataOf(copies[0]), second);
}

// A block taken away and given back by undo and redo; an element without one, and its copies,
// have none.
TEST_P(UserBlocks, DeletedAndGivenBackByUndoAndRedo)
{
    kvhost::Session s;
    const BlockCase c = GetParam();
    API_Element point = Blank(API_HotspotID), bare = Blank(API_HotspotID);
    ASSERT_EQ(NoError, Command([&] {
                  GSErrCode err = ACAPI_Element_Create(&point, nullptr);
                  return err ? err : ACAPI_Element_Create(&bare, nullptr);
              }));
    const std::vector<char> block = BlockOf(c, 'k');
    ASSERT_EQ(NoError, SetUserDataOf(point.header.guid, block));
    API_Elem_Head head{};
    head.guid = point.header.guid;
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_DeleteUserData(&head); }));
    API_UserData data{};
    EXPECT_EQ(APIERR_NOUSERDATA, ACAPI_Element_GetUserData(&head, &data));
    EXPECT_EQ(APIERR_NOUSERDATA, Command([&] { return ACAPI_Element_DeleteUserData(&head); }));
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(UserDataOf(point.header.guid), block);
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(APIERR_NOUSERDATA, ACAPI_Element_GetUserData(&head, &data));
    ASSERT_TRUE(kvhost::Undo());

    // Copies keep what each original has: its block, or none.
    std::vector<API_Guid> copies{point.header.guid, bare.header.guid};
    API_ActTranPars drag{};
    drag.typeID = APIEdit_Drag;
    drag.theDisp = {2, 0, 0};
    ASSERT_EQ(NoError, EditElements(copies, drag, false));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(UserDataOf(copies[0]), block);
    head.guid = copies[1];
    EXPECT_EQ(APIERR_NOUSERDATA, ACAPI_Element_GetUserData(&head, &data));
    head.guid = bare.header.guid;
    EXPECT_EQ(APIERR_NOUSERDATA, ACAPI_Element_GetUserData(&head, &data));
}

// Within the command that made the element, blocks written over each other and over none (the
// last one deleted) read back whole with their version and sign, and one undo takes them all.
TEST_P(UserBlocks, WrittenOverAndAfterDeletionWithinTheMakingCommand)
{
    kvhost::Session s;
    const BlockCase c = GetParam();
    const std::vector<char> wide(600, 'w'), narrow = BlockOf(c, 'n');
    API_Element point = Blank(API_HotspotID);
    std::vector<std::vector<char>> seen;
    API_UserData last{};
    auto set = [&point](const std::vector<char>& bytes, Int32 version) {
        API_UserData data{};
        data.dataVersion = version;
        data.platformSign = UInt16(0x4D00 + version);
        data.dataHdl = BMAllocateHandle(GSSize(bytes.size()), ALLOCATE_CLEAR, 0);
        if (!bytes.empty())
            std::memcpy(*data.dataHdl, bytes.data(), bytes.size());
        const GSErrCode err = ACAPI_Element_SetUserData(&point.header, &data);
        BMKillHandle(&data.dataHdl);
        return err;
    };
    ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
                  if (GSErrCode err = ACAPI_Element_Create(&point, nullptr))
                      return err;
                  // Wide over none, narrow over wide, none, then wide and narrow over none again.
                  for (int round = 0; round < 2; ++round) {
                      if (GSErrCode err = set(wide, 3))
                          return err;
                      seen.push_back(UserDataOf(point.header.guid));
                      if (GSErrCode err = set(narrow, 4))
                          return err;
                      seen.push_back(UserDataOf(point.header.guid));
                      if (round == 0)
                          if (GSErrCode err = ACAPI_Element_DeleteUserData(&point.header))
                              return err;
                  }
                  return ACAPI_Element_GetUserData(&point.header, &last);
              }));
    const std::vector<std::vector<char>> want{wide, narrow, wide, narrow};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(last.dataVersion, 4);
    EXPECT_EQ(last.platformSign, 0x4D04);
    BMKillHandle(&last.dataHdl);
    EXPECT_EQ(UserDataOf(point.header.guid), narrow);
    ASSERT_TRUE(kvhost::Undo());
    API_Elem_Head head = point.header;
    API_UserData none{};
    EXPECT_NE(NoError, ACAPI_Element_GetUserData(&head, &none));
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(UserDataOf(point.header.guid), narrow);
}

// Every reading hands out a handle of the whole block, however the caller left the handle it
// killed before (whose room the next one may take); a refused allocation fails that reading
// alone.
TEST_P(UserBlocks, EachReadingGivesTheWholeBlockWhateverTheLastHandleHeld)
{
    kvhost::Session s;
    const BlockCase c = GetParam();
    API_Element point = Blank(API_HotspotID);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&point, nullptr); }));
    const std::vector<char> block = BlockOf(c, 'q');
    ASSERT_EQ(NoError, SetUserDataOf(point.header.guid, block));
    API_Elem_Head head{};
    head.guid = point.header.guid;
    for (int round = 0; round < 3; ++round) {
        API_UserData data{};
        ASSERT_EQ(NoError, ACAPI_Element_GetUserData(&head, &data));
        EXPECT_EQ(data.dataVersion, 2);
        EXPECT_EQ(data.platformSign, 0x6D6D);
        ASSERT_EQ(std::size_t(BMGetHandleSize(data.dataHdl)), block.size());
        EXPECT_EQ(std::vector<char>(*data.dataHdl, *data.dataHdl + block.size()), block);
        std::memset(*data.dataHdl, 0x5A, block.size());
        BMKillHandle(&data.dataHdl);
    }
    s.FailNext("BMAllocateHandle", ErrMemoryFull);
    API_UserData refused{};
    EXPECT_EQ(APIERR_MEMFULL, ACAPI_Element_GetUserData(&head, &refused));
    EXPECT_EQ(refused.dataHdl, nullptr);
    EXPECT_EQ(UserDataOf(point.header.guid), block);
}

INSTANTIATE_TEST_SUITE_P(Db, UserBlocks,
                         ::testing::Values(BlockCase{"Empty", 0, 0}, BlockCase{"AllZero", 600, 0},
                                           BlockCase{"OneByte", 1, 1}, BlockCase{"PointHeight", 600, 8},
                                           BlockCase{"FillsTheInside", 650, 16},
                                           BlockCase{"OneBeyondTheInside", 600, 17},
                                           BlockCase{"WholeBlockWritten", 600, 600},
                                           BlockCase{"OldLayout", 54, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// A memo shared by the versions of an element (a change of its record alone copies no memo)
// comes back whole with each version through undo and redo, and with a deleted element's.
TEST(StoredRecord, AMemoSharedByVersionsComesBackWithEach)
{
    kvhost::Session s;
    API_ElementMemo memo{};
    API_Element mesh = MeshWithMemo(memo);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&mesh, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    const API_Guid guid = mesh.header.guid;
    auto coordsOf = [&guid] {
        API_ElementMemo m{};
        EXPECT_EQ(NoError, ACAPI_Element_GetMemo(guid, &m, APIMemoMask_Polygon | APIMemoMask_MeshPolyZ));
        std::vector<double> out;
        for (const API_Coord& c : VectorOf(m.coords)) {
            out.push_back(c.x);
            out.push_back(c.y);
        }
        for (double z : VectorOf(m.meshPolyZ))
            out.push_back(z);
        ACAPI_DisposeElemMemoHdls(&m);
        return out;
    };
    const std::vector<double> made = coordsOf();
    ASSERT_FALSE(made.empty());
    const ElemData* first = GetProject().elements.Read(guid).get();
    const StoredMemo* shared = first->memo.get();
    ASSERT_NE(shared, nullptr);

    API_Element values = mesh, mask;
    values.mesh().skirtLevel = 7.25;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, skirtLevel);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Change(&values, &mask, nullptr, 0, true); }));
    EXPECT_EQ(GetProject().elements.Read(guid)->memo.get(), shared);
    EXPECT_EQ(coordsOf(), made);
    EXPECT_TRUE(Read(guid).header.hasMemo);

    // A new memo for the newest version only.
    API_ElementMemo other{};
    SquareMemo(other, 1, 1, 4);
    other.meshPolyZ = HandleOf<double>({0, 5.0, 6.0, 7.0, 8.0, 5.0});
    ASSERT_EQ(NoError, Command([&] {
                  return ACAPI_Element_Change(&values, &mask, &other, APIMemoMask_Polygon | APIMemoMask_MeshPolyZ, true);
              }));
    ACAPI_DisposeElemMemoHdls(&other);
    const std::vector<double> changed = coordsOf();
    EXPECT_NE(changed, made);
    ASSERT_EQ(NoError, Command([&] {
                  GS::Array<API_Guid> one;
                  one.Push(guid);
                  return ACAPI_Element_Delete(one);
              }));
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(coordsOf(), changed);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(coordsOf(), made);
    EXPECT_EQ(GetProject().elements.Read(guid)->memo.get(), shared);
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(coordsOf(), made);
    EXPECT_EQ(Read(guid).mesh().skirtLevel, mesh.mesh().skirtLevel);
    ASSERT_TRUE(kvhost::Redo());
    ASSERT_TRUE(kvhost::Redo());
    EXPECT_EQ(coordsOf(), changed);
    // A new command drops the redo of the deletion; what the steps hold still reads whole.
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Change(&values, &mask, nullptr, 0, true); }));
    EXPECT_EQ(coordsOf(), changed);
    ASSERT_TRUE(kvhost::Undo());
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(coordsOf(), made);
}

// A block keeps its bytes up to the last that is not zero, wherever that falls in its word
// and whatever zeros lie before it, and gives the whole block back.
TEST(UserBlocks, KeepUpToTheirLastByteThatIsNotZero)
{
    for (std::size_t size : {std::size_t(7), std::size_t(600), std::size_t(650)})
        for (std::size_t last = 0; last < size; ++last) {
            std::vector<char> bytes(size, 0);
            bytes[0] = 'P';
            // Zeros between, as a record's fields leave them; the highest bit set at the end.
            for (std::size_t k = 1; k < last; k += 7)
                bytes[k] = char(k % 3 ? '1' : 0);
            bytes[last] = char(0x80 | (last % 5));
            kvhost::db::UserBlock block;
            block.Assign(bytes.data(), bytes.size());
            ASSERT_EQ(block.Written(), std::string_view(bytes.data(), last + 1)) << size << " " << last;
            ASSERT_EQ(block.Bytes(), bytes) << size << " " << last;
            ASSERT_EQ(block.Size(), size);
        }
}

}  // namespace
