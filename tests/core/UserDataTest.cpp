// The link record: golden blocks of every kind, exact numbers, the code text of survey points,
// old records, rewriting, detaching and unlinking, the floor-plan rule and refused host calls.
#include "CoreFixtures.h"
#include "Defs.h"

#include "GS/Guid.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using coretest::Within;
using coretest::Stored;
using coretest::Text;
using kvtest::CurrentDb;
using kvtest::MakeHotspot;
using kvtest::Qm;

namespace {

// The block layout, written down here from the format and not taken from the encoder.
struct Layout {
    // Byte 0 holds the kind's code, so the fields start at 1. Each offset is the end of the field
    // before it: z at 1 and codeText at 27 give z 26 bytes. The block is wider than its fields,
    // and the tail must stay zero too.
    int width;
    int z, codeText, terrainID, contourLineID, paintID, resultID, fillID, cutID, terrainLink, roadID;
    int railwayID;  // -1: none
    int comment, offsetX, offsetY, meshLevel;
};
// The values are matched to the members by order alone, so a member moved in Layout silently
// shifts every offset after it.
constexpr Layout kMacLayout{600, 1, 27, 53, 103, 153, 203, 253, 303, 353, 403, -1, 453, 503, 523, 543};
// The railway field takes 50 bytes at 453, which moves comment and the three numbers after it 50
// bytes up: comment is at 503 here and at 453 in the other layout.
constexpr Layout kWinLayout{650, 1, 27, 53, 103, 153, 203, 253, 303, 353, 403, 453, 503, 553, 573, 593};
constexpr Layout kAt = kv::kWindowsVariant ? kWinLayout : kMacLayout;
constexpr UInt16 kSign = kv::kWindowsVariant ? 0x5757 : 0x6D6D;

// It differs from APINULLGuid, so an identifier that was never filled in cannot pass for this one.
const API_Guid kTerrainGuid{0x0123456789ABCDEFull, 0x0FEDCBA987654321ull};

std::string GuidTextOf(const API_Guid& g) { return APIGuid2GSGuid(g).ToText(); }

// A record with every field set to something of its own.
UserData Full()
{
    UserData u;
    u.name = Qm("Point");
    // With withNumber set, the number is joined to the name, so the code field is expected to hold
    // "Point12".
    u.number = 12;
    u.z = 6543210.123;
    u.withNumber = true;
    u.comment = Qm("on the kerb");
    // LinkEntity builds the terrain identifier from terrainGuid and terrainStamp. If this text
    // turned up in a block, the golden comparison would fail.
    u.terrainID = Qm("not used when linking");
    u.terrainGuid = kTerrainGuid;
    // Only the last three characters of the stamp reach the record, so 1234567 gives the "_567"
    // that GoldenTable expects.
    u.terrainStamp = 1234567;
    u.contourLineID = Qm("CONTOUR-ID_567");
    u.paintID = Qm("PAINT-ID_567");
    u.resultID = Qm("RESULT-GUID");
    u.fillID = Qm("FILL-GUID");
    u.cutID = Qm("CUT-GUID");
    u.terrainLink = Qm("TERRAIN-GUID");
    u.roadID = Qm("ROAD-GUID");
    // railwayID is a QM_String only where the railway kind exists, so it is set and read through
    // helpers that compile in both variants.
    coretest::SetRailwayText(u.railwayID, "RAILWAY-GUID");
    u.offsetX = 6543215.5;
    // The two small numbers check that tiny values keep all their digits. This one is written out
    // in plain decimals, while 1e-300 needs an exponent.
    u.offsetY = -0.000123456789;
    u.meshLevel = 1e-300;
    return u;
}

// One kind's expected record: its code byte and the texts at their offsets. Every byte not named
// here must be zero.
struct Golden {
    Entities kind;
    char code;  // 0: the block stays all zero
    std::vector<std::pair<int, std::string>> fields;
};

// Each row lists only the fields its kind writes, although Full() sets them all. A kind that
// starts writing one more field therefore breaks its row.
std::vector<Golden> GoldenTable()
{
    const std::string terrainID = GuidTextOf(kTerrainGuid) + "_567";
    // The four element links that roads, plateaus, sidewalks, cut-and-fill and railways share.
    // Other kinds carry just the terrain link, or none.
    const std::vector<std::pair<int, std::string>> links = {
        {kAt.resultID, "RESULT-GUID"}, {kAt.fillID, "FILL-GUID"}, {kAt.cutID, "CUT-GUID"},
        {kAt.terrainLink, "TERRAIN-GUID"}};
    // Returns a copy of the shared links with a kind's own fields added, leaving links itself
    // unchanged for the next row.
    auto with = [&](std::vector<std::pair<int, std::string>> more) {
        std::vector<std::pair<int, std::string>> all = links;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::pair<int, std::string> link{kAt.terrainLink, "TERRAIN-GUID"};
    std::vector<Golden> t = {
        {Entity_Global, 0, {}},
        {Entity_Point, '1', {{kAt.z, "6543210.123"}, {kAt.codeText, "Point12"}, {kAt.comment, "on the kerb"}}},
        {Entity_Constraint, '2', {}},
        {Entity_Outline, '3', {}},
        {Entity_Terrain, '5',
         {{kAt.terrainID, terrainID}, {kAt.offsetX, "6543215.5"}, {kAt.offsetY, "-0.000123456789"},
          {kAt.meshLevel, "1e-300"}}},
        {Entity_ContourLine, '4', {{kAt.contourLineID, "CONTOUR-ID_567"}, link}},
        {Entity_Road, 'C', with({{kAt.roadID, "ROAD-GUID"}})},
        {Entity_Plateau, 'D', links},
        {Entity_Paint, '6', {{kAt.paintID, "PAINT-ID_567"}, link}},
        {Entity_Building, '7', {link}},
        {Entity_Wall, '8', {link}},
        {Entity_SideWalk, 'B', links},
        {Entity_Basin, '9', {link}},
        {Entity_LevelMarker, 'E', {}},
        {Entity_PointMarker, 'F', {}},
        {Entity_Obstacle, 'G', {link}},
        {Entity_Section, 'H', {{kAt.roadID, "ROAD-GUID"}}},
        {Entity_Unused, 0, {}},
        {Entity_SlopeRange, 'I', {}},
        {Entity_CutFill, 'M', links},
        {Entity_Bridge, 'N', {link}},
    };
    // Without the railway variant the kind has code 0, so linking it must still succeed but leave
    // an all-zero block, as for Entity_Global and Entity_Unused.
    if (kv::kHasRailway)
        t.push_back({Entity_Railway, 'O', with({{kAt.railwayID, "RAILWAY-GUID"}})});
    else
        t.push_back({Entity_Railway, 0, {}});
    return t;
}

std::vector<unsigned char> Expected(const Golden& g)
{
    // Starting from zeros makes the comparison strict: a stale byte behind a short text or between
    // two fields counts as a difference.
    std::vector<unsigned char> block(std::size_t(kAt.width), 0);
    block[0] = static_cast<unsigned char>(g.code);
    for (const auto& f : g.fields)
        coretest::Put(block, f.first, f.second);
    return block;
}

// Every text field a reading gives back.
std::vector<std::string> Decoded(const UserData& u)
{
    // The doubles are left out because this list compares text. The golden test checks them by
    // value after the first reading and by stored bytes after reopening.
    std::vector<std::string> v = {Text(u.name),        std::to_string(u.number), Text(u.comment),
                                  Text(u.terrainID),   Text(u.contourLineID),    Text(u.paintID),
                                  Text(u.resultID),    Text(u.fillID),           Text(u.cutID),
                                  Text(u.terrainLink), Text(u.roadID)};
    v.push_back(coretest::RailwayText(u.railwayID));
    return v;
}

// The text field that a layout offset holds; null for the number fields.
const QM_String* TextAt(const UserData& u, int offset)
{
    // The pointers lead into u, so they are valid only as long as u is. The railway field is
    // missing because its type depends on the variant; callers check it through RailwayText.
    const std::pair<int, const QM_String*> fields[] = {
        {kAt.codeText, &u.name},          {kAt.comment, &u.comment},   {kAt.terrainID, &u.terrainID},
        {kAt.contourLineID, &u.contourLineID}, {kAt.paintID, &u.paintID}, {kAt.resultID, &u.resultID},
        {kAt.fillID, &u.fillID},          {kAt.cutID, &u.cutID},       {kAt.terrainLink, &u.terrainLink},
        {kAt.roadID, &u.roadID}};
    for (const auto& f : fields)
        if (f.first == offset)
            return f.second;
    return nullptr;
}

bool LinkOn(const API_Guid& guid, Entities kind, UserData u)
{
    // u is taken by value, so callers can pass a temporary such as Full() and no state carries
    // over from one link to the next. Writes in these tests run inside Within, while plain
    // readings do not.
    API_Element e = coretest::Head(guid);
    return Within([&] { return u.LinkEntity(kind, e.header); });
}

}  // namespace

TEST(UserDataGolden, EveryKindWritesItsFieldsAndNothingElse)
{
    kvtest::AddonSession session;
    std::vector<std::pair<API_Guid, Golden>> made;
    // Every kind is linked from the same full record, so the differences between the blocks come
    // from the kind alone.
    for (const Golden& g : GoldenTable()) {
        const API_Guid h = MakeHotspot(g.kind, 0);
        ASSERT_TRUE(LinkOn(h, g.kind, Full())) << g.kind;
        const coretest::StoredRecord r = Stored(h);
        ASSERT_TRUE(r.present) << g.kind;
        // Version 2 marks the present layout; the old 54-byte records further down are stored as
        // version 1.
        EXPECT_EQ(r.version, 2) << g.kind;
        EXPECT_EQ(r.sign, kSign) << g.kind;
        EXPECT_EQ(r.bytes, Expected(g)) << "kind " << g.kind;
        made.push_back({h, g});
    }

    // A reading gives back what was written, before and after the project went through its file.
    std::vector<std::vector<std::string>> before;
    for (const auto& m : made) {
        // A fresh object for each reading keeps a field of the previous kind from hiding one that
        // was not read.
        UserData u;
        API_Element e = coretest::Head(m.first);
        // A kind with code 0 must not match, even though the first byte of its block is also 0.
        // IsEntity therefore cannot simply compare the two codes.
        EXPECT_EQ(u.IsEntity(m.second.kind, e.header, true), m.second.code != 0) << m.second.kind;
        for (const auto& f : m.second.fields)
            if (const QM_String* text = TextAt(u, f.first)) {
                EXPECT_EQ(Text(*text), f.second) << "kind " << m.second.kind << " at " << f.first;
            }
        if (kv::kHasRailway && m.second.kind == Entity_Railway) {
            EXPECT_EQ(coretest::RailwayText(u.railwayID), "RAILWAY-GUID");
        }
        if (m.second.kind == Entity_Point) {
            // Exact equality is meant here and for the terrain's numbers: the stored text is long
            // enough to give the same double back.
            EXPECT_EQ(u.z, 6543210.123);
        }
        if (m.second.kind == Entity_Terrain) {
            EXPECT_EQ(u.offsetX, 6543215.5);
            EXPECT_EQ(u.offsetY, -0.000123456789);
            EXPECT_EQ(u.meshLevel, 1e-300);
        }
        before.push_back(Decoded(u));
    }
    // The project is saved and opened again so that the records are read back from the file and
    // not from memory. The elements are found again by the same GUIDs.
    ASSERT_EQ(NoError, kvhost::SaveProject("golden.json"));
    ASSERT_EQ(NoError, kvhost::OpenProject("golden.json"));
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(Stored(made[i].first).bytes, Expected(made[i].second)) << "reopened kind " << made[i].second.kind;
        UserData u;
        API_Element e = coretest::Head(made[i].first);
        EXPECT_EQ(u.IsEntity(made[i].second.kind, e.header, true), made[i].second.code != 0);
        EXPECT_EQ(Decoded(u), before[i]) << "reopened kind " << made[i].second.kind;
    }
}

// One writer's block serves every record of a run: each record is the bytes LinkEntity writes
// on its own, whatever the records before it left in the block, on the floor plan with either
// window in front.
TEST(UserDataGolden, RecordsThroughOneWriterAreThoseLinkEntityWrites)
{
    // The 3D window in front forces a switch to the floor plan and back around each write, while
    // the floor plan in front needs none. The bytes must come out the same.
    for (const API_WindowTypeID front : {APIWind_FloorPlanID, APIWind_3DModelID}) {
        kvtest::AddonSession session;
        std::vector<std::pair<API_Guid, Golden>> made;
        for (const Golden& g : GoldenTable())
            made.push_back({MakeHotspot(g.kind, 0), g});
        // Then a point with long texts, and last a point with short ones.
        UserData longPoint = Full();
        // The name has 37 characters. With a number to follow, only 20 of them are kept, so the
        // code field receives "a name of more than 12".
        longPoint.name = Qm("a name of more than twenty characters");
        longPoint.comment = Qm(std::string(60, 'c').c_str());
        UserData shortPoint;
        // A one-letter name, a three-character height and no comment: whatever the long point left
        // in the shared block would show behind or in place of these.
        shortPoint.name = Qm("P");
        shortPoint.z = 1.5;
        // Each of the two points is written twice, once on its own as the reference and once
        // through the shared writer.
        const API_Guid longAt = MakeHotspot(0, 0), longAlone = MakeHotspot(0, 0);
        const API_Guid last = MakeHotspot(0, 0), alone = MakeHotspot(0, 0);
        // The references are written while the floor plan is still in front, so they don't depend
        // on the window switching under test.
        ASSERT_TRUE(LinkOn(longAlone, Entity_Point, longPoint));
        ASSERT_TRUE(LinkOn(alone, Entity_Point, shortPoint));
        ASSERT_TRUE(kvhost::SetFrontWindow(front));
        const bool ok = Within([&] {
            // The writer lives only inside this lambda, so it is gone before the current database
            // is checked again below.
            UserDataWriter writer;
            if (!writer.Open())
                return false;
            for (auto& m : made) {
                API_Element e = coretest::Head(m.first);
                // The database is compared after each single record, because a window given back
                // only when the writer ends would otherwise go unnoticed.
                if (!Full().LinkEntity(m.second.kind, e.header, writer) || CurrentDb() != front)
                    return false;
            }
            API_Element l = coretest::Head(longAt);
            API_Element e = coretest::Head(last);
            return longPoint.LinkEntity(Entity_Point, l.header, writer) &&
                   shortPoint.LinkEntity(Entity_Point, e.header, writer);
        });
        EXPECT_TRUE(ok) << front;
        EXPECT_EQ(CurrentDb(), front);
        // The floor plan must be current again before Stored looks the elements up, since the 3D
        // window's database does not have them.
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
        for (const auto& m : made) {
            const coretest::StoredRecord r = Stored(m.first);
            ASSERT_TRUE(r.present) << m.second.kind;
            EXPECT_EQ(r.version, 2);
            EXPECT_EQ(r.sign, kSign);
            EXPECT_EQ(r.bytes, Expected(m.second)) << "kind " << m.second.kind << " front " << front;
        }
        EXPECT_EQ(Stored(longAt).bytes, Stored(longAlone).bytes) << front;
        EXPECT_EQ(Stored(last).bytes, Stored(alone).bytes) << front;
    }
}

// A writer that could not be opened writes nothing; a refused write through it leaves the
// record as it was and the 3D window's database current.
TEST(UserDataGolden, AWriterRefusedWritesNothing)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    // The element starts as a wall and the refused attempts try to make it a road, so a write that
    // slips through changes at least the code byte.
    ASSERT_TRUE(LinkOn(h, Entity_Wall, Full()));
    const std::vector<unsigned char> before = Stored(h).bytes;
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    // These two refusals strike while the writer is being opened. Linking through the unopened
    // writer must then give false as well, which is why both answers are joined.
    for (const char* service : {"BMAllocateHandle", "ACAPI_Database_GetFrontWindow"}) {
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(Within([&] {
            UserDataWriter writer;
            const bool opened = writer.Open();
            API_Element e = coretest::Head(h);
            const bool linked = Full().LinkEntity(Entity_Road, e.header, writer);
            return opened || linked;
        })) << service;
        session.ClearFailures();
    }
    // Here the writer opens normally and the refusal strikes the link itself: once at storing the
    // record, once at switching to the floor plan.
    for (const char* service : {"ACAPI_Element_SetUserData", "ACAPI_Database_ChangeCurrentDatabase"}) {
        EXPECT_FALSE(Within([&] {
            UserDataWriter writer;
            // A failed Open returns true, which fails the expectation. Otherwise it would look
            // like the refused link this loop is after.
            if (!writer.Open())
                return true;
            session.FailNext(service, APIERR_GENERAL);
            API_Element e = coretest::Head(h);
            return Full().LinkEntity(Entity_Road, e.header, writer);
        })) << service;
        session.ClearFailures();
        EXPECT_EQ(CurrentDb(), APIWind_3DModelID) << service;
    }
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    EXPECT_EQ(Stored(h).bytes, before);
}

// A point whose write the host refused still leaves its fields in the writer's block: the next
// point through the same writer is written as it is on its own.
TEST(UserDataGolden, APointAfterARefusedPointIsWrittenWhole)
{
    kvtest::AddonSession session;
    UserData longPoint = Full();
    longPoint.name = Qm("a name of more than twenty characters");
    longPoint.comment = Qm(std::string(60, 'c').c_str());
    UserData shortPoint;
    // No name, no comment and the height "-2": each of the three point fields is shorter than what
    // the refused point put into the block.
    shortPoint.z = -2;
    const API_Guid refused = MakeHotspot(0, 0), next = MakeHotspot(0, 0), alone = MakeHotspot(0, 0);
    ASSERT_TRUE(LinkOn(alone, Entity_Point, shortPoint));
    EXPECT_TRUE(Within([&] {
        UserDataWriter writer;
        if (!writer.Open())
            return false;
        // The refusal is set only after Open, so it meets the first point's store and not the
        // preparation of the writer.
        session.FailNext("ACAPI_Element_SetUserData", APIERR_GENERAL);
        API_Element r = coretest::Head(refused);
        API_Element e = coretest::Head(next);
        // The && fixes the order: the long point must be refused first, and only then is the short
        // one written from the same block.
        return !longPoint.LinkEntity(Entity_Point, r.header, writer) &&
               shortPoint.LinkEntity(Entity_Point, e.header, writer);
    }));
    EXPECT_FALSE(Stored(refused).present);
    EXPECT_EQ(Stored(next).bytes, Stored(alone).bytes);
}

// A point's record written from the bytes of its code and comment is the record LinkEntity
// writes from their texts: plain ASCII, cut at the field's width, empty, multi-byte UTF-8 cut
// between characters, a NUL and bytes that are no UTF-8; after records of other kinds and of
// longer points in the writer's block.
TEST(UserDataGolden, APointFromItsBytesIsThePointFromItsTexts)
{
    kvtest::AddonSession session;
    // The length is passed along so that a NUL inside the bytes does not end the text early. Empty
    // input becomes a default string instead of a zero-length one.
    const auto text = [](std::string const& bytes) {
        return bytes.empty() ? QM_String() : QM_String(bytes.data(), unsigned(bytes.size()), QM_String::UTF8);
    };
    // Each case is written once from texts and once from bytes, and the two records must agree.
    // The code field has room for 25 bytes before its NUL, so 24 x and a two-byte character, 26
    // bytes, test a cut that would fall inside a character.
    struct Case {
        std::string code, comment;
        double z;
    } const cases[] = {
        {"P17", "", 147.127},
        {std::string(40, 'K'), std::string(70, 'c'), -3.5},
        {"", "only a comment", 0},
        {"\xc3\x85S\xc3\xb8r", std::string(24, 'a') + "\xc3\xa6\xc3\xa6" + std::string(30, 'b'), 6543210.123},
        {std::string(24, 'x') + "\xc3\x85", "\xe2\x82\xac", 1e-300},
        {std::string("N\0L", 3), "\xff\xfe", 12},
        {std::string(80, 'L'), std::string(80, 'M'), 1.0 / 3},
        {"A", "B", 2},
    };
    std::vector<std::pair<API_Guid, API_Guid>> pairs;  // written alone, written from bytes
    for (auto const& c : cases) {
        UserData u;
        u.name = text(c.code);
        u.comment = text(c.comment);
        // number and withNumber keep their defaults, because LinkPoint takes no number: the code
        // bytes it is given are the complete code text.
        u.z = c.z;
        const API_Guid alone = MakeHotspot(0, 0);
        ASSERT_TRUE(LinkOn(alone, Entity_Point, u));
        pairs.push_back({alone, MakeHotspot(0, 0)});
    }
    // This spot takes the road record written between the points, which fills link fields that no
    // point uses.
    const API_Guid wall = MakeHotspot(0, 0);
    ASSERT_TRUE(Within([&] {
        UserDataWriter writer;
        if (!writer.Open())
            return false;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            API_Element e = coretest::Head(pairs[i].second);
            // By now three points have gone through the writer, one of them longer than its
            // fields, so the block holds both point texts and road links when case 3 is written.
            if (i == 3) {
                // Another kind between the points: its fields must not stay in the block.
                API_Element w = coretest::Head(wall);
                if (!Full().LinkEntity(Entity_Road, w.header, writer))
                    return false;
            }
            // LinkPoint is static and takes the values directly, so no UserData object is filled
            // for a point.
            if (!UserData::LinkPoint(e.header, writer, cases[i].z, cases[i].code, cases[i].comment))
                return false;
        }
        return true;
    }));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const coretest::StoredRecord alone = Stored(pairs[i].first), fromBytes = Stored(pairs[i].second);
        ASSERT_TRUE(fromBytes.present) << i;
        // Version and sign are stored beside the block, so the byte comparison alone would miss a
        // difference in them.
        EXPECT_EQ(fromBytes.version, alone.version) << i;
        EXPECT_EQ(fromBytes.sign, alone.sign) << i;
        EXPECT_EQ(fromBytes.bytes, alone.bytes) << "case " << i;
    }
}

TEST(UserDataGolden, TheRailwayFieldIsTheWindowsVariantsOwn)
{
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_EQ((std::is_same_v<decltype(UserData::railwayID), QM_String>), kv::kHasRailway);
    // Without railways the last usable kind is the bridge, although Entity_Railway still exists as
    // a value and has code 0.
    EXPECT_EQ(kLastEntity, kv::kHasRailway ? Entity_Railway : Entity_Bridge);
    EXPECT_EQ(EntityCode(Entity_Railway), kv::kHasRailway ? 'O' : 0);
}

// ---------------------------------------------------------------------------------------
// Numbers

struct NumberCase {
    const char* name;
    bool height;  // the survey point's z, else the terrain's offsetX
    double value;
    const char* text;  // what the field holds
    bool exact;        // reads back as the same double
};

// GoogleTest finds this overload by argument lookup, so it must stay in the namespace of
// NumberCase. Without it, a failing case would be shown as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class UserDataNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(UserDataNumbers, StoredAsTheShortestExactTextThatFits)
{
    const NumberCase& c = GetParam();
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    UserData u;
    // The value goes into both fields, and the kind decides which of them is stored: a point
    // writes z, a terrain writes offsetX.
    u.z = c.value;
    u.offsetX = c.value;
    const Entities kind = c.height ? Entity_Point : Entity_Terrain;
    ASSERT_TRUE(LinkOn(h, kind, u));
    const std::vector<unsigned char> bytes = Stored(h).bytes;
    const int at = c.height ? kAt.z : kAt.offsetX;
    // The widths follow from the layout: z runs from 1 to 26, and offsetX ends where offsetY
    // begins, 20 bytes on.
    const int width = c.height ? 26 : 20;
    // The whole field is copied first; c_str() then ends the text at its NUL, so what lies behind
    // it is ignored here.
    const std::string field(reinterpret_cast<const char*>(bytes.data()) + at, std::size_t(width));
    EXPECT_EQ(std::string(field.c_str()), c.text);
    // The text must be strictly shorter than the field, which leaves at least one byte for the
    // closing NUL.
    EXPECT_LT(std::string(field.c_str()).size(), std::size_t(width));

    UserData back;
    API_Element e = coretest::Head(h);
    ASSERT_TRUE(back.IsEntity(kind, e.header, false));
    const double read = c.height ? back.z : back.offsetX;
    // Only the two cut offsets are inexact. The worse one, -1.79769313486e+308, is off by about
    // 1.3 parts in 10^12, well inside the relative limit of 1e-11.
    if (c.exact)
        EXPECT_EQ(read, c.value);
    else
        EXPECT_NEAR(read, c.value, std::fabs(c.value) * 1e-11);
}

// An offset can hold 19 characters. DBL_MAX needs 23, so digits are dropped until
// "1.797693134862e+308" fits; the minus sign costs the negative value one digit more. The height
// field has 25 and keeps all the digits.
INSTANTIATE_TEST_SUITE_P(
    Table, UserDataNumbers,
    ::testing::Values(NumberCase{"ProjectOffset", false, 6543215.5, "6543215.5", true},
                      NumberCase{"OffsetWithDecimals", false, 6543210.123, "6543210.123", true},
                      NumberCase{"HeightWithDecimals", true, 6543210.123, "6543210.123", true},
                      NumberCase{"SmallNegative", false, -0.000123456789, "-0.000123456789", true},
                      NumberCase{"SmallNegativeHeight", true, -0.000123456789, "-0.000123456789", true},
                      NumberCase{"Tiny", false, 1e-300, "1e-300", true},
                      NumberCase{"TinyHeight", true, 1e-300, "1e-300", true},
                      NumberCase{"LargestHeight", true, DBL_MAX, "1.7976931348623157e+308", true},
                      NumberCase{"LargestOffsetKeepsWhatFits", false, DBL_MAX, "1.797693134862e+308", false},
                      NumberCase{"NegativeLargestOffset", false, -DBL_MAX, "-1.79769313486e+308", false},
                      NumberCase{"HeightOfSixPlaces", true, 123.456789, "123.456789", true},
                      NumberCase{"ExponentIsSigned", false, 1e22, "1e+22", true},
                      NumberCase{"Zero", true, 0.0, "0", true}),
    [](const ::testing::TestParamInfo<NumberCase>& i) { return std::string(i.param.name); });

TEST(UserDataNumbers, OldSixDigitTextsStillRead)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    // The block is made by hand because LinkEntity would write the numbers with more digits than
    // these texts have.
    std::vector<unsigned char> block(std::size_t(kAt.width), 0);
    block[0] = '5';
    coretest::Put(block, kAt.offsetX, "6.54322e+06");
    coretest::Put(block, kAt.offsetY, "-123.457");
    coretest::Store(h, block, 2, kSign);
    UserData u;
    API_Element e = coretest::Head(h);
    ASSERT_TRUE(u.IsEntity(Entity_Terrain, e.header, false));
    // The reader takes the text as it stands: 6.54322e+06 gives 6543220 exactly, and digits lost
    // when it was written do not come back.
    EXPECT_EQ(u.offsetX, 6543220.0);
    EXPECT_EQ(u.offsetY, -123.457);
}

// Heights of every kind a survey gives, written through one writer as an import writes
// them: each field holds exactly the shortest text std::to_chars makes of the value.
TEST(UserDataNumbers, EveryHeightIsTheShortestTextOfItsValue)
{
    // Values picked at the edges: either side of a power of ten, sums such as 0.1 + 0.2 that need
    // 17 digits, negative zero, the smallest denormal, and 2^52 - 0.5, the largest double that
    // still has a half.
    std::vector<double> values = {1.0,        1.5,        -1.5,        9.999,      10.001,      147.127,
                                  -147.127,   0.999,      0.001,       0.5,        -0.05,       999999999.999,
                                  999999999.5, 1e9 + 0.5, 123456789.01, 100000.5,  1000000.0,   100000.0,
                                  2.675,      0.1 + 0.2,  147.1270001, 1.0 / 3.0,  140.0 + 0.001 * 3,
                                  -0.0,       1e-7,       5e-324,      4503599627370495.5};
    // Survey-like heights of one to three decimals, and their neighbouring doubles.
    std::mt19937_64 random(7);
    for (int i = 0; i < 3000; ++i) {
        const double scale = i % 3 == 0 ? 10 : i % 3 == 1 ? 100 : 1000;
        // The remainder is made signed before the subtraction; unsigned arithmetic would wrap for
        // the negative heights. A remainder of 1000147127 with scale 1000 gives 147127 / 1000 =
        // 147.127.
        const double v = double(std::int64_t(random() % 2000000000) - 1000000000) / scale;
        values.push_back(v);
        // The neighbouring double lies a hair above the decimal and needs more digits. Code that
        // rounds to three decimals would write the same text for both.
        values.push_back(std::nextafter(v, 1e300));
        // A sum like this is not always the double nearest to its decimal, so some of these
        // heights have a short text and some a long one.
        values.push_back(140.0 + double(i) * 0.001);
    }
    kvtest::AddonSession session;
    std::vector<API_Guid> made;
    for (std::size_t i = 0; i < values.size(); ++i)
        made.push_back(MakeHotspot(0, 0));
    ASSERT_TRUE(Within([&] {
        UserDataWriter writer;
        if (!writer.Open())
            return false;
        // One record is reused and only z changes, so each height is written over the text of the
        // one before it in the writer's block.
        UserData u;
        for (std::size_t i = 0; i < values.size(); ++i) {
            u.z = values[i];
            API_Element e = coretest::Head(made[i]);
            if (!u.LinkEntity(Entity_Point, e.header, writer))
                return false;
        }
        return true;
    }));
    for (std::size_t i = 0; i < values.size(); ++i) {
        char text[64];
        // std::to_chars without a format gives the shortest text that reads back as the same
        // double. It writes no NUL, so the expected string ends at r.ptr.
        const auto r = std::to_chars(text, text + sizeof text, values[i]);
        const std::vector<unsigned char> bytes = Stored(made[i]).bytes;
        const std::string field(reinterpret_cast<const char*>(bytes.data()) + kAt.z, 26);
        EXPECT_EQ(std::string(field.c_str()), std::string(text, r.ptr)) << i;
    }
}

// ---------------------------------------------------------------------------------------
// A survey point's code text

struct CodeCase {
    // A case follows one code text through the record: what is put in, what the field holds, and
    // how FromEntity takes it apart again.
    const char* name;
    std::string pointName;
    QM_Long number;
    bool withNumber;
    std::string stored;
    // FromEntity moves digits from the end of the stored text into the number; this is the part
    // that stays as the name.
    std::string fromName;  // FromEntity
    QM_Long fromNumber;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class UserDataCodeText : public ::testing::TestWithParam<CodeCase> {};

TEST_P(UserDataCodeText, StoredAndSplit)
{
    const CodeCase& c = GetParam();
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    UserData u;
    u.name = Qm(c.pointName);
    u.number = c.number;
    u.withNumber = c.withNumber;
    ASSERT_TRUE(LinkOn(h, Entity_Point, u));
    const std::vector<unsigned char> bytes = Stored(h).bytes;
    // The text is read up to its first NUL, so this also needs the field to be closed, even when
    // all 25 characters are used.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + kAt.codeText), c.stored);

    API_Element e = coretest::Head(h);
    UserData from;
    // The two readers differ on purpose in this check: FromEntity splits "Point12" into "Point"
    // and 12, while IsEntity below returns "Point12" whole with number 0.
    ASSERT_TRUE(from.FromEntity(Entity_Point, e.header, true));
    EXPECT_EQ(Text(from.name), c.fromName);
    EXPECT_EQ(from.number, c.fromNumber);
    // The flag is not stored, so a reading cannot tell whether the digits were once a separate
    // number.
    EXPECT_FALSE(from.withNumber);
    UserData is;
    ASSERT_TRUE(is.IsEntity(Entity_Point, e.header, true));
    EXPECT_EQ(Text(is.name), c.stored);
    EXPECT_EQ(is.number, 0);
}

const std::string kNines(25, '9');
const std::string kThirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
// Of 25 nines the number keeps as many as the platform's long holds.
const std::size_t kNinesThatFit = kv::kWindowsVariant ? 9 : 18;
const std::string kLongMax = kv::kWindowsVariant ? "2147483647" : "9223372036854775807";
const std::string kLongMaxPlusOne = kv::kWindowsVariant ? "2147483648" : "9223372036854775808";

// The number is the longest run of digits at the end that still fits a long. "X2147483648" is one
// too large, so its first digit stays with the name: "X2" and 147483648. Leading zeros join the
// number without making it larger, and a minus sign is no digit and stays in the name.
INSTANTIATE_TEST_SUITE_P(
    Table, UserDataCodeText,
    ::testing::Values(
        CodeCase{"NameAndNumber", "Point", 12, true, "Point12", "Point", 12},
        CodeCase{"LongNameAndNumber", kThirty, 1234567, true, "ABCDEFGHIJKLMNOPQRST12345", "ABCDEFGHIJKLMNOPQRST",
                 12345},
        CodeCase{"NameOnly", "Point", 12, false, "Point", "Point", 0},
        CodeCase{"DigitsOnly", "123", 0, false, "123", "", 123},
        CodeCase{"Empty", "", 0, false, "", "", 0},
        CodeCase{"SignStaysInName", "Point-5", 0, false, "Point-5", "Point-", 5},
        CodeCase{"LeadingZerosAreNumber", "P" + std::string(22, '0') + "42", 0, false, "P" + std::string(22, '0') + "42",
                 "P", 42},
        CodeCase{"TwentyFiveDigits", kNines, 0, false, kNines, std::string(25 - kNinesThatFit, '9'),
                 QM_Long(std::stoll(std::string(kNinesThatFit, '9')))},
        CodeCase{"LargestLong", "X" + kLongMax, 0, false, "X" + kLongMax, "X", std::numeric_limits<QM_Long>::max()},
        CodeCase{"OneAboveLargestLong", "X" + kLongMaxPlusOne, 0, false, "X" + kLongMaxPlusOne,
                 "X" + kLongMaxPlusOne.substr(0, 1), QM_Long(std::stoll(kLongMaxPlusOne.substr(1)))}),
    [](const ::testing::TestParamInfo<CodeCase>& i) { return std::string(i.param.name); });

TEST(UserDataCodeText, RewritingAPointNeverAppendsTheNumber)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    // LinkEntityNew rewrites an existing record and fails on an element that has none, so a bare
    // constraint is linked first.
    ASSERT_TRUE(LinkOn(h, Entity_Constraint, UserData()));
    UserData u;
    u.name = Qm("Point");
    u.number = 12;
    // The flag is set to show that LinkEntityNew ignores it. IsEntity gives the code text back
    // whole, so adding the number to a record read that way would turn "Point12" into "Point1212".
    u.withNumber = true;
    u.z = 4.5;
    u.comment = Qm("c");
    API_Element e = coretest::Read(h);
    ASSERT_TRUE(Within([&] { return u.LinkEntityNew(Entity_Point, e); }));
    // The complete block is compared, which also shows that the change of kind from '2' to '1'
    // leaves nothing else behind.
    std::vector<unsigned char> expected(std::size_t(kAt.width), 0);
    expected[0] = '1';
    coretest::Put(expected, kAt.z, "4.5");
    coretest::Put(expected, kAt.codeText, "Point");
    coretest::Put(expected, kAt.comment, "c");
    EXPECT_EQ(Stored(h).bytes, expected);
}

TEST(UserDataCodeText, RewritingATerrainKeepsItsIdentifier)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    ASSERT_TRUE(LinkOn(h, Entity_Terrain, UserData()));
    UserData u;
    // Unlike LinkEntity, rewriting stores this text as it is. The GUID set on the next line must
    // not appear in the record.
    u.terrainID = Qm("1234_567");
    u.terrainGuid = kTerrainGuid;
    u.offsetX = 2.5;
    API_Element e = coretest::Read(h);
    ASSERT_TRUE(Within([&] { return u.LinkEntityNew(Entity_Terrain, e); }));
    std::vector<unsigned char> expected(std::size_t(kAt.width), 0);
    expected[0] = '5';
    coretest::Put(expected, kAt.terrainID, "1234_567");
    coretest::Put(expected, kAt.offsetX, "2.5");
    // Zero is written as the text "0" and not left empty, so the block of a terrain has all three
    // numbers filled.
    coretest::Put(expected, kAt.offsetY, "0");
    coretest::Put(expected, kAt.meshLevel, "0");
    EXPECT_EQ(Stored(h).bytes, expected);
}

// ---------------------------------------------------------------------------------------
// Terrain identifiers and field widths

struct StampCase {
    // The tail is what the block holds, readBack what a reader sees. They differ when the stamp
    // has fewer than three characters.
    const char* name;
    QM_Long stamp;
    std::vector<unsigned char> tail;  // the three bytes after the underscore
    std::string readBack;             // after the GUID text
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class UserDataStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(UserDataStamp, LastThreeCharactersOfTheStamp)
{
    const StampCase& c = GetParam();
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    UserData u;
    u.terrainGuid = kTerrainGuid;
    u.terrainStamp = c.stamp;
    ASSERT_TRUE(LinkOn(h, Entity_Terrain, u));
    const std::vector<unsigned char> bytes = Stored(h).bytes;
    const std::string guid = GuidTextOf(kTerrainGuid);
    // A GUID text has 36 characters, so the underscore lies at 53 + 36 = 89, the tail at 90 to 92
    // and the closing zero at 93.
    const std::size_t under = std::size_t(kAt.terrainID) + guid.size();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + kAt.terrainID, guid.size()), guid);
    EXPECT_EQ(bytes[under], '_');
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + long(under) + 1, bytes.begin() + long(under) + 4), c.tail);
    EXPECT_EQ(bytes[under + 4], 0);
    UserData back;
    API_Element e = coretest::Head(h);
    ASSERT_TRUE(back.IsEntity(Entity_Terrain, e.header, false));
    // Reading ends at the first zero byte. A tail of 0, 0, '7' therefore gives an identifier that
    // stops right after the underscore.
    EXPECT_EQ(Text(back.terrainID), guid + "_" + c.readBack);
    // The three getters split or join the same text: the part before the underscore, the part
    // after it, and both without it.
    EXPECT_EQ(Text(back.GetTerrainIDID()), guid);
    EXPECT_EQ(Text(back.GetTerrainIDTime()), c.readBack);
    EXPECT_EQ(Text(back.GetTerrainIDNoSep()), guid + c.readBack);
}

// Short stamps are set to the right of the three bytes and filled with zeros on the left, so 7
// becomes 0, 0, '7'. Only the low 32 bits count and they are taken as signed, so 0xFFFFFFFF is
// written as "-1".
INSTANTIATE_TEST_SUITE_P(
    Table, UserDataStamp,
    ::testing::Values(StampCase{"Long", 1234567, {'5', '6', '7'}, "567"},
                      StampCase{"Three", 123, {'1', '2', '3'}, "123"},
                      StampCase{"OneDigitEndsAtTheUnderscore", 7, {0, 0, '7'}, ""},
                      StampCase{"Negative", -45, {'-', '4', '5'}, "-45"},
                      StampCase{"Low32BitsSigned", QM_Long(0xFFFFFFFFl), {0, '-', '1'}, ""}),
    [](const ::testing::TestParamInfo<StampCase>& i) { return std::string(i.param.name); });

TEST(UserDataFields, TextsAreCutToTheirWidth)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    UserData u;
    // A link field is 50 bytes wide and keeps one for the NUL: of 80 characters 49 remain, and the
    // text of exactly 49 on the next line is kept whole.
    u.resultID = Qm(std::string(80, 'r'));
    u.terrainLink = Qm(std::string(49, 't'));
    // Two-byte characters are not split by the cut.
    u.fillID = Qm(std::string(48, 'f') + "\xC3\xA9");
    ASSERT_TRUE(LinkOn(h, Entity_Plateau, u));
    const std::vector<unsigned char> bytes = Stored(h).bytes;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + kAt.resultID), std::string(49, 'r'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + kAt.terrainLink), std::string(49, 't'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + kAt.fillID), std::string(48, 'f'));
}

TEST(UserDataFields, AFieldWithoutNulEndsAtItsWidth)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    std::vector<unsigned char> block(std::size_t(kAt.width), 0);
    block[0] = 'C';
    // The text fills all 50 bytes, and the next field starts directly behind it with a 'b'. A
    // reader that looked only for a NUL would run on into that field.
    coretest::Put(block, kAt.resultID, std::string(50, 'a'));
    coretest::Put(block, kAt.fillID, std::string(50, 'b'));
    coretest::Store(h, block, 7, 0x1234);  // another version and sign: not looked at
    UserData u;
    API_Element e = coretest::Head(h);
    ASSERT_TRUE(u.IsEntity(Entity_Road, e.header, false));
    EXPECT_EQ(Text(u.resultID), std::string(50, 'a'));
    EXPECT_EQ(Text(u.fillID), std::string(50, 'b'));
    EXPECT_EQ(Text(u.cutID), "");
}

// ---------------------------------------------------------------------------------------
// Old records

struct OldCase {
    // The record's code and the kind asked for are given separately, so a case can pair a record
    // with a kind it does not match.
    const char* name;
    char code;
    Entities kind;
    bool old;  // IsEntityOld's answer
};

void PrintTo(const OldCase& c, std::ostream* os) { *os << c.name; }

class UserDataOld : public ::testing::TestWithParam<OldCase> {};

std::vector<unsigned char> OldBlock(char code)
{
    // The old block has 54 bytes, with the height at 2 and a single text at 28, each one byte
    // later than the present z and codeText. The kind decides what that text means.
    std::vector<unsigned char> block(54, 0);
    block[0] = static_cast<unsigned char>(code);
    coretest::Put(block, 2, "123.25");
    coretest::Put(block, 28, "1234_567");
    return block;
}

TEST_P(UserDataOld, ReadFromTheOldPositions)
{
    const OldCase& c = GetParam();
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    coretest::Store(h, OldBlock(c.code), 1, kSign);
    API_Element e = coretest::Read(h);
    UserData u;
    // The leftover comment shows that IsEntityOld clears the object before it answers, even when
    // the answer is false.
    u.comment = Qm("left over");
    EXPECT_EQ(u.IsEntityOld(c.kind, e), c.old);
    EXPECT_EQ(Text(u.comment), "");
    const std::string text = c.old ? "1234_567" : "";
    // Only survey points have a height. The same bytes are present in the terrain's block too, but
    // must not be given back as its z.
    EXPECT_EQ(u.z, c.old && c.kind == Entity_Point ? 123.25 : 0.0);
    EXPECT_EQ(Text(u.name), c.kind == Entity_Point ? text : "");
    EXPECT_EQ(Text(u.terrainID), c.kind == Entity_Terrain ? text : "");
    EXPECT_EQ(Text(u.contourLineID), c.kind == Entity_ContourLine ? text : "");
    EXPECT_EQ(Text(u.paintID), c.kind == Entity_Paint ? text : "");
    EXPECT_EQ(u.offsetX, 0.0);
}

// A matching code is not enough: a section is refused although the record holds 'H', and kinds
// with code 0 are refused although the record's code is 0 too. The bridge is accepted, but takes
// no text from the block.
INSTANTIATE_TEST_SUITE_P(Table, UserDataOld,
                         ::testing::Values(OldCase{"SurveyPoint", '1', Entity_Point, true},
                                           OldCase{"Terrain", '5', Entity_Terrain, true},
                                           OldCase{"ContourLines", '4', Entity_ContourLine, true},
                                           OldCase{"ColouredArea", '6', Entity_Paint, true},
                                           OldCase{"Bridge", 'N', Entity_Bridge, true},
                                           OldCase{"OtherCode", '5', Entity_Point, false},
                                           OldCase{"SectionsWereNotOld", 'H', Entity_Section, false},
                                           OldCase{"KindZero", 0, Entity_Global, false},
                                           OldCase{"KindSeventeen", 0, Entity_Unused, false}),
                         [](const ::testing::TestParamInfo<OldCase>& i) { return std::string(i.param.name); });

TEST(UserDataOld, CurrentReadingOfAnOldBridgeFindsNoTerrainLink)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    coretest::Store(h, OldBlock('N'), 1, kSign);
    UserData u;
    API_Element e = coretest::Head(h);
    // The code byte is in the same place in both layouts, so the bridge is recognised. Its terrain
    // link would start at 353, beyond the 54 bytes, and must come back empty.
    ASSERT_TRUE(u.IsEntity(Entity_Bridge, e.header, true));
    EXPECT_EQ(Text(u.terrainLink), "");
    UserData from;
    // FromEntity does not compare the kind, so the bridge's record can be read as a point. The
    // height comes out as 0 because the present z starts at byte 1, which is zero here; "123.25"
    // begins at byte 2.
    ASSERT_TRUE(from.FromEntity(Entity_Point, e.header, true));
    EXPECT_EQ(from.z, 0.0);
    EXPECT_EQ(Text(from.comment), "");
}

// ---------------------------------------------------------------------------------------
// Linking, detaching and unlinking

TEST(UserDataLinks, LinkEntitiesTagsCutFillAndResult)
{
    kvtest::AddonSession session;
    API_Element cut = coretest::Read(kvtest::MakeObject(1)), fill = coretest::Read(kvtest::MakeObject(1)),
                result = coretest::Read(kvtest::MakeObject(1)), terrain = coretest::Read(coretest::MakeMesh());
    UserData u;
    // A value left in the object before the call; LinkEntities must clear it so that it cannot
    // reach the new records.
    u.z = 3;
    ASSERT_TRUE(Within([&] { return u.LinkEntities(Entity_Road, cut, fill, result, terrain, Qm("ROAD"), false); }));
    EXPECT_EQ(u.z, 0.0);  // reset first
    // All three elements get the same set of links, each including its own GUID, so the whole
    // group can be found from any one of them.
    for (const API_Element* e : {&cut, &fill, &result}) {
        UserData back;
        API_Element x = *e;
        ASSERT_TRUE(back.IsEntity(Entity_Road, x.header, false));
        EXPECT_EQ(Text(back.resultID), GuidTextOf(result.header.guid));
        EXPECT_EQ(Text(back.fillID), GuidTextOf(fill.header.guid));
        EXPECT_EQ(Text(back.cutID), GuidTextOf(cut.header.guid));
        EXPECT_EQ(Text(back.terrainLink), GuidTextOf(terrain.header.guid));
        EXPECT_EQ(Text(back.roadID), "ROAD");
    }
    // Deleting first needs the result's record, and a refused link stops the rest.
    ASSERT_TRUE(Within([&] { return u.LinkEntities(Entity_Plateau, cut, fill, result, terrain, true); }));
    UserData plateau;
    ASSERT_TRUE(plateau.IsEntity(Entity_Plateau, result.header, false));
    // The elements were roads a moment ago. The road text must not survive the change to a
    // plateau, a kind that has no such field.
    EXPECT_EQ(Text(plateau.roadID), "");
    // One store is let through and the second refused. The elements are written in the order cut,
    // fill, result, so only the cut becomes a sidewalk and the other two stay plateaus.
    session.FailNext("ACAPI_Element_SetUserData", APIERR_GENERAL, 1);
    EXPECT_FALSE(Within([&] { return u.LinkEntities(Entity_SideWalk, cut, fill, result, terrain, false); }));
    UserData check;
    EXPECT_TRUE(check.IsEntity(Entity_SideWalk, cut.header, false));
    EXPECT_TRUE(check.IsEntity(Entity_Plateau, fill.header, false));
    EXPECT_TRUE(check.IsEntity(Entity_Plateau, result.header, false));
}

TEST(UserDataLinks, DetachEntityKeepsOnlyTheCodeAndNullLinks)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    ASSERT_TRUE(LinkOn(h, Entity_Road, Full()));
    API_Element e = coretest::Read(h);
    UserData u;
    ASSERT_TRUE(Within([&] { return u.DetachEntity(Entity_Road, e); }));
    // Detached links hold the text of the null GUID and not an empty field, so a reader gets 36
    // characters that look like a GUID but name no element.
    const std::string none = GuidTextOf(APINULLGuid);
    EXPECT_EQ(none, "00000000-0000-0000-0000-000000000000");
    std::vector<unsigned char> expected(std::size_t(kAt.width), 0);
    // The code stays that of a road, but the road text is expected to be gone: only the four links
    // are filled again.
    expected[0] = 'C';
    for (int at : {kAt.resultID, kAt.fillID, kAt.cutID, kAt.terrainLink})
        coretest::Put(expected, at, none);
    EXPECT_EQ(Stored(h).bytes, expected);

    // Detaching removes the old record before it writes the new one, so a refused removal must
    // make the whole call fail.
    session.FailNext("ACAPI_Element_DeleteUserData", APIERR_GENERAL);
    EXPECT_FALSE(Within([&] { return u.DetachEntity(Entity_Road, e); }));
}

TEST(UserDataLinks, DetachEntityTerrainNullsOnlyTheTerrainLink)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    ASSERT_TRUE(LinkOn(h, Entity_Plateau, Full()));
    API_Element e = coretest::Read(h);
    UserData u;
    ASSERT_TRUE(Within([&] { return u.DetachEntityTerrain(Entity_Plateau, e, true); }));
    UserData back;
    ASSERT_TRUE(back.IsEntity(Entity_Plateau, e.header, false));
    EXPECT_EQ(Text(back.terrainLink), GuidTextOf(APINULLGuid));
    // The object was empty before the call, so these texts can only come from the stored record,
    // which is read before the terrain link is replaced.
    EXPECT_EQ(Text(back.resultID), "RESULT-GUID");
    EXPECT_EQ(Text(back.cutID), "CUT-GUID");
}

TEST(UserDataLinks, UnlinkLeavesCodeZeroAndNoKindMatches)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    ASSERT_TRUE(LinkOn(h, Entity_Road, Full()));
    // The expected block starts from the stored one, because unlinking changes single bytes and
    // keeps the rest.
    std::vector<unsigned char> expected = Stored(h).bytes;
    API_Element e = coretest::Head(h);
    UserData u;
    ASSERT_TRUE(Within([&] { return u.UnlinkEntity(e.header); }));
    // This is the character '0' and not a zero byte. No kind has it as its code, which is what
    // stops the element from matching.
    expected[0] = '0';
    // Only the first byte of each field is cleared. "ROAD-GUID" becomes a NUL followed by
    // "OAD-GUID", which reads as empty. The last offset is the byte just behind the mesh level's
    // 20.
    for (int at : {kAt.z, kAt.codeText, kAt.terrainID, kAt.contourLineID, kAt.paintID, kAt.resultID, kAt.fillID,
                   kAt.cutID, kAt.terrainLink, kAt.roadID, kAt.comment, kAt.offsetX, kAt.offsetY, kAt.meshLevel,
                   kAt.meshLevel + 20})
        expected[std::size_t(at)] = 0;
    if (kAt.railwayID >= 0)
        expected[std::size_t(kAt.railwayID)] = 0;
    EXPECT_EQ(Stored(h).bytes, expected);
    // The loop includes the kinds whose code is 0, which must not match an unlinked record either.
    for (int k = 0; k <= Entity_Railway; ++k)
        EXPECT_FALSE(u.IsEntity(Entities(k), e.header, false)) << k;

    // Within a short block only the fields that lie inside it.
    const API_Guid old = MakeHotspot(1, 0);
    std::vector<unsigned char> block = OldBlock('5');
    coretest::Store(old, block, 1, kSign);
    API_Element o = coretest::Head(old);
    ASSERT_TRUE(Within([&] { return u.UnlinkEntity(o.header); }));
    // Of the present field starts only 1, 27 and 53 lie within the 54 bytes. They are already zero
    // here, so in effect just the code changes and the old texts at 2 and 28 remain.
    block[0] = '0';
    block[1] = 0;
    block[27] = 0;
    block[53] = 0;
    const coretest::StoredRecord r = Stored(old);
    EXPECT_EQ(r.bytes, block);
    // Unlinking changes the stored block in place: its length and version stay those of the old
    // record.
    EXPECT_EQ(r.version, 1);

    // No user data: nothing to unlink.
    const API_Guid bare = MakeHotspot(2, 0);
    API_Element b = coretest::Head(bare);
    EXPECT_FALSE(Within([&] { return u.UnlinkEntity(b.header); }));
    EXPECT_FALSE(Stored(bare).present);
}

TEST(UserDataLinks, KindsOutsideTheTable)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    // A kind unknown to the table is not refused. The link succeeds and stores a full-width block
    // of zeros.
    ASSERT_TRUE(LinkOn(h, Entities(30), Full()));
    EXPECT_EQ(Stored(h).bytes, std::vector<unsigned char>(std::size_t(kAt.width), 0));
    API_Element e = coretest::Read(h);
    UserData u;
    EXPECT_FALSE(u.IsEntity(Entities(30), e.header, false));
    EXPECT_FALSE(u.IsEntityOld(Entities(30), e));
    // The name is set beforehand to show that FromEntity clears it. The call gives true because a
    // record exists, whatever its kind.
    u.name = Qm("x");
    EXPECT_TRUE(u.FromEntity(Entities(30), e.header, false));
    EXPECT_EQ(Text(u.name), "");
    EXPECT_TRUE(u.FromEntity(Entity_Constraint, e.header, false));
    const API_Guid bare = MakeHotspot(1, 0);
    API_Element b = coretest::Read(bare);
    // Without user data, reading fails in each of its forms, and LinkEntityNew has nothing to
    // rewrite.
    EXPECT_FALSE(u.FromEntity(Entity_Constraint, b.header, false));
    EXPECT_FALSE(u.IsEntityNew(Entity_Constraint, b));
    EXPECT_FALSE(u.IsEntityOld(Entity_Point, b));
    EXPECT_FALSE(Within([&] { return u.LinkEntityNew(Entity_Wall, b); }));
}

TEST(UserDataLinks, TheIdentifierParts)
{
    UserData u;
    // The split is at the first underscore only: "ABC" and "12_3". Joining removes that one and
    // keeps the second.
    u.terrainID = Qm("ABC_12_3");
    u.contourLineID = Qm("X_567");
    u.paintID = Qm("nosep");
    EXPECT_EQ(Text(u.GetTerrainIDID()), "ABC");
    EXPECT_EQ(Text(u.GetTerrainIDTime()), "12_3");
    EXPECT_EQ(Text(u.GetTerrainIDNoSep()), "ABC12_3");
    EXPECT_EQ(Text(u.GetContourLineIDTime()), "567");
    // Without an underscore the whole text is returned, both here as the time part and below as
    // the identifier part.
    EXPECT_EQ(Text(u.GetPaintIDTime()), "nosep");
    u.terrainID = Qm("whole");
    EXPECT_EQ(Text(u.GetTerrainIDID()), "whole");
    EXPECT_EQ(Text(u.GetTerrainIDNoSep()), "whole");
}

// ---------------------------------------------------------------------------------------
// The floor-plan rule and refused host calls

TEST(UserDataFloorPlan, With3DInFrontTheFloorPlanIsWrittenAndReadAnd3DStaysCurrent)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    ASSERT_EQ(CurrentDb(), APIWind_3DModelID);
    ASSERT_TRUE(LinkOn(h, Entity_Wall, Full()));
    EXPECT_EQ(CurrentDb(), APIWind_3DModelID);

    API_Element e = coretest::Head(h);
    UserData u;
    // The last argument switches the floor-plan rule on: the reading goes to the floor plan's
    // database and then gives the 3D window back.
    EXPECT_TRUE(u.IsEntity(Entity_Wall, e.header, true));
    EXPECT_EQ(CurrentDb(), APIWind_3DModelID);
    EXPECT_TRUE(u.FromEntity(Entity_Wall, e.header, true));
    EXPECT_EQ(Text(u.terrainLink), "TERRAIN-GUID");
    // Without the rule the 3D database has no such element.
    EXPECT_FALSE(u.IsEntity(Entity_Wall, e.header, false));
    EXPECT_FALSE(u.FromEntity(Entity_Wall, e.header, false));
    ASSERT_TRUE(Within([&] { return u.UnlinkEntity(e.header); }));
    EXPECT_EQ(CurrentDb(), APIWind_3DModelID);

    // Only now is the floor plan in front, so Stored can look at the record that was changed while
    // the 3D window was.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    EXPECT_EQ(Stored(h).bytes[0], '0');
}

// A record written while an outer step works on the floor plan: the inner rule must not give
// the 3D window back under the outer step, whose next reads would then find nothing.
TEST(UserDataFloorPlan, ANestedRuleLeavesTheFloorPlanToTheOuterStep)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    // Four samples are taken: on entering the outer step, after the nested write, inside the
    // nested rule and after it. A switch back that comes too early shows up in the second or the
    // fourth.
    std::vector<API_DatabaseTypeID> seen;
    const bool ok = Within([&] {
        return OnFloorPlan(true, [&] {
            seen.push_back(CurrentDb());
            API_Element e = coretest::Head(h);
            UserData u;
            u.terrainLink = Qm("TERRAIN-GUID");
            // LinkEntity applies the floor-plan rule by itself, so this is a nested use although
            // no OnFloorPlan is written here.
            const bool linked = u.LinkEntity(Entity_Wall, e.header);
            seen.push_back(CurrentDb());
            const bool read = OnFloorPlan(true, [&] {
                seen.push_back(CurrentDb());
                return u.IsEntity(Entity_Wall, e.header, true);
            });
            seen.push_back(CurrentDb());
            return linked && read;
        });
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, std::vector<API_DatabaseTypeID>(4, APIWind_FloorPlanID));
    EXPECT_EQ(CurrentDb(), APIWind_3DModelID);
    // The counter must be back at 0 once the outermost step has ended. A leftover count would make
    // the next use look nested, and it would not restore its window.
    EXPECT_EQ(gFloorPlanSwitches, 0);
    // A failing body gives the 3D window back all the same.
    EXPECT_FALSE(OnFloorPlan(true, [] { return false; }));
    EXPECT_EQ(CurrentDb(), APIWind_3DModelID);
    EXPECT_EQ(gFloorPlanSwitches, 0);
}

struct RefusalCase {
    const char* name;
    const char* service;
    // The number of calls to the service that go through before one is refused.
    int skip;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class UserDataRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(UserDataRefused, WritingGivesFalseAndLeavesRecordAndDatabase)
{
    const RefusalCase& c = GetParam();
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    // The first link runs without refusals and with the floor plan in front, so there is a known
    // record to compare with.
    ASSERT_TRUE(LinkOn(h, Entity_Wall, Full()));
    const std::vector<unsigned char> before = Stored(h).bytes;
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    // Set only after the first link and the window change, so that the refusal meets the call
    // under test.
    session.FailNext(c.service, APIERR_GENERAL, c.skip);
    EXPECT_FALSE(LinkOn(h, Entity_Road, Full()));
    // Cleared before the checks, so a refusal that was not used up cannot strike the calls they
    // make.
    session.ClearFailures();
    EXPECT_EQ(CurrentDb(), APIWind_3DModelID);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    EXPECT_EQ(Stored(h).bytes, before);
}

TEST_P(UserDataRefused, UnlinkingGivesFalseAndLeavesRecordAndDatabase)
{
    const RefusalCase& c = GetParam();
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    ASSERT_TRUE(LinkOn(h, Entity_Wall, Full()));
    const std::vector<unsigned char> before = Stored(h).bytes;
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    session.FailNext(c.service, APIERR_GENERAL, c.skip);
    API_Element e = coretest::Head(h);
    UserData u;
    // Unlinking must pass through the same four services as linking: it asks for the front window,
    // allocates a block, switches the database and stores the record.
    EXPECT_FALSE(Within([&] { return u.UnlinkEntity(e.header); }));
    session.ClearFailures();
    EXPECT_EQ(CurrentDb(), APIWind_3DModelID);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    EXPECT_EQ(Stored(h).bytes, before);
}

INSTANTIATE_TEST_SUITE_P(Table, UserDataRefused,
                         ::testing::Values(RefusalCase{"FrontWindow", "ACAPI_Database_GetFrontWindow", 0},
                                           RefusalCase{"Block", "BMAllocateHandle", 0},
                                           RefusalCase{"SwitchToFloorPlan", "ACAPI_Database_ChangeCurrentDatabase", 0},
                                           RefusalCase{"UserData", "ACAPI_Element_SetUserData", 0}),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST(UserDataRefused, ReadingGivesFalseAndLeavesTheDatabase)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    ASSERT_TRUE(LinkOn(h, Entity_Wall, Full()));
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    API_Element e = coretest::Head(h);
    for (const char* service :
         {"ACAPI_Database_GetFrontWindow", "ACAPI_Database_ChangeCurrentDatabase", "ACAPI_Element_GetUserData"}) {
        // An empty object, so the empty terrain link below shows that a failed reading gives back
        // no text from the wall's record.
        UserData u;
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(u.FromEntity(Entity_Wall, e.header, true)) << service;
        EXPECT_EQ(Text(u.terrainLink), "") << service;
        EXPECT_EQ(CurrentDb(), APIWind_3DModelID) << service;
        // The refusal is set again because the second reader has to meet it too, separately from
        // the first.
        session.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(u.IsEntity(Entity_Wall, e.header, true)) << service;
        EXPECT_EQ(CurrentDb(), APIWind_3DModelID) << service;
        session.ClearFailures();
    }
    // A refused way back is a failure too.
    UserData u;
    // The first change of database, to the floor plan, goes through and the second, back to the 3D
    // window, is refused. The reading then gives false although the record was found, and the
    // floor plan stays current.
    session.FailNext("ACAPI_Database_ChangeCurrentDatabase", APIERR_GENERAL, 1);
    EXPECT_FALSE(u.IsEntity(Entity_Wall, e.header, true));
    EXPECT_EQ(CurrentDb(), APIWind_FloorPlanID);
}

TEST(UserDataRefused, EveryRefusalOfALinkInThe3DWindowLeavesTheRecord)
{
    kvtest::AddonSession session;
    const API_Guid h = MakeHotspot(0, 0);
    ASSERT_TRUE(LinkOn(h, Entity_Wall, Full()));
    const std::vector<unsigned char> before = Stored(h).bytes;
    // Each round lets one more host call pass before the refusal, so the link is broken at one
    // call after another until it runs through.
    for (int skip = 0;; ++skip) {
        // A bound for the endless loop: if the link never succeeds, the test fails instead of
        // running on.
        ASSERT_LT(skip, 50);
        // Set again in each round, because the round before ended with the floor plan in front.
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
        API_Element e = coretest::Head(h);
        UserData u = Full();
        bool linked = false;
        ASSERT_EQ(NoError, kvtest::InCommand([&] {
                      // The name "*" stands for any service. It is set inside the command and
                      // cleared there as well, so only calls made by LinkEntity are counted and
                      // refused.
                      session.FailNext("*", APIERR_GENERAL, skip);
                      linked = u.LinkEntity(Entity_Road, e.header);
                      session.ClearFailures();
                      return NoError;
                  }));
        // The current database is noted before the window is changed, since that change would
        // overwrite the answer.
        const API_DatabaseTypeID db = CurrentDb();
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
        if (linked) {
            EXPECT_EQ(db, APIWind_3DModelID);
            EXPECT_EQ(Stored(h).bytes[0], 'C');
            break;
        }
        // Only a refused way back leaves the floor plan current; the record may then be new.
        if (db == APIWind_3DModelID) {
            EXPECT_EQ(Stored(h).bytes, before) << "refusal " << skip;
        }
    }
}
