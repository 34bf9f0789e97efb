// The bitmap's storage: BMP files made by Pillow read pixel for pixel, our files read back by
// Pillow, malformed data refused, header arithmetic, palette, pixel values and the cursor.
#include "BitmapTestUtil.h"

#include "API/HostErrors.h"
#include "Session.h"

#include <cstring>

using namespace bmptest;

namespace {

class PillowFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir();
        made_ = RunFixtureTool("make", dir_->path());
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_) << "the fixture tool failed"; }
    static std::filesystem::path File(std::string const& name) { return dir_->path() / name; }

    kvhost::Session session_;
    static TempDir* dir_;
    static bool made_;
};
TempDir* PillowFiles::dir_ = nullptr;
bool PillowFiles::made_ = false;

struct FileCase {
    const char* name;
    unsigned bits;
    bool palette;
};
const FileCase kFileCases[] = {
    {"bits1", 1, true},      {"bits1_td", 1, true},   {"bits4", 4, true},        {"bits4_td", 4, true},
    {"bits8", 8, true},      {"bits8_td", 8, true},   {"bits8grey", 8, true},    {"bits8grey_td", 8, true},
    {"bits16", 16, true},    {"bits16_td", 16, true}, {"bits24", 24, false},     {"bits24_td", 24, false},
    {"bits32", 32, false},   {"bits32_td", 32, false},
};

void ExpectPixels(QM_Bitmap const& b, Expected const& e, std::string const& what)
{
    ASSERT_EQ(b.width, e.width) << what;
    ASSERT_EQ(b.height, e.height) << what;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const Pixel& px = e.pixels[std::size_t(y * e.width + x)];
            const QM_Color c = b.GetPxlColor(x, y);
            ASSERT_EQ(c, (QM_Color{std::uint16_t(px.r), std::uint16_t(px.g), std::uint16_t(px.b)}))
                << what << " at " << x << "," << y << ": " << ColorText(c);
            if (px.index >= 0) {
                ASSERT_EQ(Value(b, std::uint64_t(x), std::uint64_t(y)), std::uint32_t(px.index))
                    << what << " at " << x << "," << y;
            }
        }
}

TEST_F(PillowFiles, ReadsEveryBitCountBottomUpAndTopDown)
{
    for (const FileCase& fc : kFileCases) {
        SCOPED_TRACE(fc.name);
        Handle data(ReadFile(File(std::string(fc.name) + ".bmp")));
        QM_Bitmap b;
        ASSERT_EQ(b.SetImage(data.get()), 1);
        EXPECT_EQ(b.bitCount, fc.bits);
        EXPECT_EQ(b.HasPalette(), fc.palette);
        EXPECT_GT(b.height, 0);
        EXPECT_EQ(b.rowBytes, QM_Bitmap::RowBytesFor(std::uint64_t(b.width), b.bitCount));
        ExpectPixels(b, ReadExpected(File(std::string(fc.name) + ".txt")), fc.name);
    }
}

TEST_F(PillowFiles, WritingReproducesTheFileInItsOwnRowOrder)
{
    for (const FileCase& fc : kFileCases) {
        SCOPED_TRACE(fc.name);
        const Bytes original = ReadFile(File(std::string(fc.name) + ".bmp"));
        Handle in(original);
        QM_Bitmap b;
        ASSERT_EQ(b.SetImage(in.get()), 1);
        const bool topDown = std::string(fc.name).find("_td") != std::string::npos;
        Handle out(b.fileSize);
        ASSERT_TRUE(b.GetImage(out.get(), false, topDown));
        EXPECT_EQ(out.bytes(), original);
    }
}

// Bitmaps of every bit count that Pillow reads, written by us in both row orders.
TEST_F(PillowFiles, PillowReadsOurFilesIdentically)
{
    TempDir out;
    struct Made {
        std::string name;
        QM_Bitmap bitmap;
    };
    std::vector<Made> made;
    const unsigned kBits[] = {1, 4, 8, 24, 32};
    for (unsigned bits : kBits) {
        const unsigned w = 11, h = 5;
        QM_Bitmap b;
        const unsigned entries = bits <= 8 ? (1u << bits) : 0;
        ASSERT_TRUE(b.NewImage(w, h, std::uint16_t(bits), entries));
        for (unsigned i = 0; i < entries; ++i) {
            b.palette[4 * i + 0] = std::uint8_t(i * 7);
            b.palette[4 * i + 1] = std::uint8_t(255 - i * 3);
            b.palette[4 * i + 2] = std::uint8_t(i * 11 + 5);
        }
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                if (entries)
                    SetValue(b, x, y, (x * 5 + y * 3) % entries);
                else
                    SetRGB(b, x, y, x * 20, y * 50, (x * y * 7) % 256);
            }
        for (bool topDown : {false, true}) {
            Handle h2(b.fileSize);
            ASSERT_TRUE(b.GetImage(h2.get(), false, topDown));
            const std::string name = "ours" + std::to_string(bits) + (topDown ? "_td" : "");
            WriteFile(out.path() / (name + ".bmp"), h2.bytes());
            made.push_back({name, b});
        }
    }
    ASSERT_TRUE(RunFixtureTool("dump", out.path()));
    for (const Made& m : made) {
        const Expected e = ReadExpected(out.path() / (m.name + ".pil.txt"));
        ExpectPixels(m.bitmap, e, m.name);
    }
}

TEST_F(PillowFiles, MirrorReversesEveryRowAbove8Bits)
{
    Handle in(ReadFile(File("bits24.bmp")));
    QM_Bitmap b;
    ASSERT_EQ(b.SetImage(in.get()), 1);
    Handle out(b.fileSize);
    ASSERT_TRUE(b.GetImage(out.get(), true, false));
    QM_Bitmap m;
    ASSERT_EQ(m.SetImage(out.get()), 1);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            ASSERT_EQ(m.GetPxlColor(x, y), b.GetPxlColor(b.width - 1 - x, y));
}

// Malformed files start from a valid one and break one thing.
struct Breakage {
    const char* name;
    const char* file;
    void (*apply)(Bytes&);
};
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
void Put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
const Breakage kBreakages[] = {
    {"one byte", "bits8.bmp", [](Bytes& b) { b.resize(1); }},
    {"signature", "bits8.bmp", [](Bytes& b) { b[1] = 'N'; }},
    {"shorter than the fixed header", "bits24.bmp", [](Bytes& b) { b.resize(53); }},
    {"palette cut short", "bits8.bmp", [](Bytes& b) { b.resize(54 + 100); }},
    {"last row cut short", "bits8.bmp", [](Bytes& b) { b.pop_back(); }},
    {"top-down last row cut short", "bits24_td.bmp", [](Bytes& b) { b.pop_back(); }},
    {"more rows than the data", "bits24.bmp", [](Bytes& b) { Put32(b, 22, 5); }},
    {"far more rows than the data", "bits24.bmp", [](Bytes& b) { Put32(b, 22, 0x7FFFFFFF); }},
    {"wider than the data", "bits24.bmp", [](Bytes& b) { Put32(b, 18, 0x40000000); }},
    {"width overflowing row bytes", "bits32.bmp", [](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); }},
    {"negative width", "bits24.bmp", [](Bytes& b) { Put32(b, 18, std::uint32_t(-9)); }},
    {"zero width", "bits24.bmp", [](Bytes& b) { Put32(b, 18, 0); }},
    {"zero height", "bits24.bmp", [](Bytes& b) { Put32(b, 22, 0); }},
    {"most negative height", "bits24.bmp", [](Bytes& b) { Put32(b, 22, 0x80000000u); }},
    {"more palette entries than the data",
     "bits8.bmp",
     [](Bytes& b) {
         Put32(b, 46, 100000);
         Put32(b, 10, 54 + 4 * 100000);
     }},
    {"more palette entries than the bits index",
     "bits1.bmp",
     [](Bytes& b) {
         Put32(b, 46, 3);
         Put32(b, 10, 54 + 12);
     }},
    {"pixel offset not after the palette", "bits8.bmp", [](Bytes& b) { Put32(b, 10, 54 + 4 * 256 + 4); }},
    {"8 bits without palette",
     "bits24.bmp",
     [](Bytes& b) { Put16(b, 28, 8); }},
    {"compressed", "bits8.bmp", [](Bytes& b) { Put32(b, 30, 1); }},
    {"other header size", "bits24.bmp", [](Bytes& b) { Put32(b, 14, 108); }},
    {"reserved field", "bits24.bmp", [](Bytes& b) { Put16(b, 6, 1); }},
    {"two planes", "bits24.bmp", [](Bytes& b) { Put16(b, 26, 2); }},
    {"bit count 7", "bits8.bmp", [](Bytes& b) { Put16(b, 28, 7); }},
    // The ordinary 16-bit file has direct 5-5-5 colour; this bitmap's 16-bit images index a palette.
    {"16-bit direct colour",
     "bits24.bmp",
     [](Bytes& b) {
         Put16(b, 28, 16);
         Put32(b, 34, 0);
     }},
};

TEST_F(PillowFiles, MalformedDataIsRefusedAndLeavesAnEmptyBitmap)
{
    for (const Breakage& k : kBreakages) {
        SCOPED_TRACE(k.name);
        Bytes bytes = ReadFile(File(k.file));
        k.apply(bytes);
        Handle data(bytes);
        QM_Bitmap b;
        ASSERT_TRUE(b.NewImage(4, 4, 24, 0));
        EXPECT_EQ(b.SetImage(data.get()), -1);
        EXPECT_EQ(b.pixels, nullptr);
        EXPECT_EQ(b.palette, nullptr);
        EXPECT_EQ(b.width, 0);
        EXPECT_EQ(b.pixelBytes, 0u);
    }
}

// Every prefix of every file, and every header byte set to extreme values: each is either
// refused or read and written whole, never past the data's end (the sanitizers watch).
TEST_F(PillowFiles, EveryTruncationAndHeaderMutationIsSafe)
{
    for (const FileCase& fc : kFileCases) {
        SCOPED_TRACE(fc.name);
        const Bytes original = ReadFile(File(std::string(fc.name) + ".bmp"));
        std::vector<Bytes> variants;
        for (std::size_t n = 0; n < original.size(); ++n)
            variants.emplace_back(original.begin(), original.begin() + std::ptrdiff_t(n));
        for (std::size_t at = 2; at < 54; ++at)
            for (std::uint8_t v : {std::uint8_t(0x00), std::uint8_t(0x7F), std::uint8_t(0x80), std::uint8_t(0xFF)}) {
                Bytes b = original;
                b[at] = v;
                variants.push_back(b);
            }
        int accepted = 0;
        for (const Bytes& v : variants) {
            Handle data(v);
            QM_Bitmap b;
            const int r = b.SetImage(data.get());
            ASSERT_TRUE(r == 1 || r == -1);
            if (r != 1)
                continue;
            ++accepted;
            ASSERT_LE(std::uint64_t(b.pixelOffset) + b.pixelBytes, v.size());
            for (int y = 0; y < b.height; y += 1 + b.height / 8)
                for (int x = 0; x < b.width; x += 1 + b.width / 8)
                    (void)b.GetPxlColor(x, y);
            Handle out(54 + 4 * b.paletteCount + b.pixelBytes);
            EXPECT_TRUE(b.GetImage(out.get(), true, true));
        }
        EXPECT_GT(accepted, 0);
    }
}

TEST_F(PillowFiles, RefusedMemoryRefusesTheData)
{
    const Bytes bytes = ReadFile(File("bits8.bmp"));
    for (int skip = 0; skip < 2; ++skip) {
        Handle data(bytes);
        QM_Bitmap b;
        session_.FailNext("BMAllocatePtr", ErrMemoryFull, skip);
        EXPECT_EQ(b.SetImage(data.get()), -1) << skip;
        EXPECT_EQ(b.pixels, nullptr);
        session_.ClearFailures();
    }
}

TEST_F(PillowFiles, PixelValuesBeyondThePaletteReadAsBlack)
{
    Bytes bytes = ReadFile(File("bits8.bmp"));
    // Keep two palette entries: every pixel value from 2 up now lies beyond the palette.
    Bytes small(bytes.begin(), bytes.begin() + 54 + 8);
    small.insert(small.end(), bytes.begin() + 1078, bytes.end());
    Put32(small, 46, 2);
    Put32(small, 10, 62);
    Handle data(small);
    QM_Bitmap b;
    ASSERT_EQ(b.SetImage(data.get()), 1);
    int beyond = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (Value(b, std::uint64_t(x), std::uint64_t(y)) >= 2) {
                ++beyond;
                EXPECT_EQ(b.GetPxlColor(x, y), gQM_Black_Color);
            }
    EXPECT_GT(beyond, 0);
}

TEST(BitmapStorage, NoDataIsZero)
{
    kvhost::Session s;
    QM_Bitmap b;
    EXPECT_EQ(b.SetImage(nullptr), 0);
}

TEST(BitmapStorage, NewImageSizes)
{
    kvhost::Session s;
    QM_Bitmap b;
    ASSERT_TRUE(b.NewImage(10, 3, 24, 0));
    EXPECT_EQ(b.rowBytes, 32u);
    EXPECT_EQ(b.imageSize, 96u);
    EXPECT_EQ(b.fileSize, 150u);
    EXPECT_EQ(b.pixelOffset, 54u);
    EXPECT_EQ(b.headerSize, 40u);
    EXPECT_EQ(b.planes, 1);

    QM_Bitmap p;
    ASSERT_TRUE(p.NewImage(9, 2, 1, 2));
    EXPECT_EQ(p.rowBytes, 4u);
    EXPECT_EQ(p.pixelOffset, 62u);
    EXPECT_EQ(p.fileSize, 62u + 8u);
    SetValue(p, 8, 1, 1);
    EXPECT_EQ(p.pixels[1 * 4 + 1], 0x80);
}

TEST(BitmapStorage, NewImageRefusals)
{
    kvhost::Session s;
    struct Case {
        QM_ULong w, h;
        unsigned short bits;
        QM_ULong entries;
    };
    const Case cases[] = {
        {10, 3, 8, 0},  {0, 3, 24, 0},  {3, 0, 24, 0},           {3, 3, 0, 0},
        {3, 3, 7, 2},   {3, 3, 1, 3},   {3, 3, 4, 17},           {3, 3, 16, 0},
        {0x7FFFFFFF, 0x7FFFFFFF, 32, 0}, {QM_ULong(0x7FFFFFFF) + 1, 1, 24, 0},
    };
    for (const Case& c : cases) {
        QM_Bitmap b;
        ASSERT_TRUE(b.NewImage(2, 2, 24, 0));
        EXPECT_FALSE(b.NewImage(c.w, c.h, c.bits, c.entries)) << c.w << "x" << c.h << " " << c.bits << " " << c.entries;
        EXPECT_EQ(b.width, 2);  // unchanged
        EXPECT_NE(b.pixels, nullptr);
    }
    QM_Bitmap b;
    ASSERT_TRUE(b.NewImage(2, 2, 24, 0));
    s.FailNext("BMAllocatePtr", ErrMemoryFull);
    EXPECT_FALSE(b.NewImage(5, 5, 24, 0));
    EXPECT_EQ(b.width, 2);
}

TEST(BitmapStorage, NewImageFromModelCopiesPaletteAndHeader)
{
    kvhost::Session s;
    QM_Bitmap model;
    ASSERT_TRUE(model.NewImage(3, 3, 8, 4));
    model.palette[4 * 2 + 2] = 200;
    model.xResolution = 2835;
    QM_Bitmap b;
    ASSERT_TRUE(b.NewImage(7, 2, model));
    EXPECT_EQ(b.bitCount, 8);
    EXPECT_EQ(b.paletteCount, 4u);
    EXPECT_EQ(b.GetPxlColor(0, 0), gQM_Black_Color);
    EXPECT_EQ(b.palette[4 * 2 + 2], 200);
    EXPECT_EQ(b.xResolution, 2835);
    EXPECT_EQ(b.rowBytes, 8u);
    EXPECT_EQ(b.imageSize, 16u);
    EXPECT_EQ(b.fileSize, 54u + 16u + 16u);
    EXPECT_FALSE(b.NewImage(0, 2, model));
}

TEST(BitmapStorage, GetImageNeedsRoomForEveryByte)
{
    kvhost::Session s;
    QM_Bitmap b;
    ASSERT_TRUE(b.NewImage(3, 3, 24, 0));
    b.fileSize = 10;  // a stored size that understates the data
    Handle small(10);
    EXPECT_FALSE(b.GetImage(small.get(), false, false));
    Handle none(0);
    QM_Bitmap empty;
    EXPECT_FALSE(empty.GetImage(none.get(), false, false));
    EXPECT_FALSE(b.GetImage(nullptr, false, false));
}

TEST(BitmapStorage, CopiesAreDeep)
{
    kvhost::Session s;
    QM_Bitmap a;
    ASSERT_TRUE(a.NewImage(4, 2, 8, 3));
    SetValue(a, 1, 1, 2);
    QM_Bitmap b(a);
    QM_Bitmap c;
    c = a;
    c = c;
    SetValue(a, 1, 1, 1);
    a.palette[0] = 9;
    EXPECT_EQ(Value(b, 1, 1), 2u);
    EXPECT_EQ(Value(c, 1, 1), 2u);
    EXPECT_EQ(b.palette[0], 0);
    EXPECT_NE(b.pixels, a.pixels);
}

TEST(BitmapStorage, PixelLayoutOfEveryBitCount)
{
    kvhost::Session s;
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    ASSERT_TRUE(QM_Bitmap::SetBmpPixel(bytes, 3, 1, 7));  // any non-zero value sets the bit
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(QM_Bitmap::GetBmpPixel(bytes, 3, 1), 1u);
    ASSERT_TRUE(QM_Bitmap::SetBmpPixel(bytes, 3, 1, 0));
    EXPECT_EQ(bytes[0], 0);
    ASSERT_TRUE(QM_Bitmap::SetBmpPixel(bytes, 0, 4, 0xA));
    ASSERT_TRUE(QM_Bitmap::SetBmpPixel(bytes, 1, 4, 0x5));
    EXPECT_EQ(bytes[0], 0xA5);
    ASSERT_TRUE(QM_Bitmap::SetBmpPixel(bytes, 1, 4, 0xC));
    EXPECT_EQ(bytes[0], 0xAC);
    ASSERT_TRUE(QM_Bitmap::SetBmpPixel(bytes, 0, 16, 0x1234));
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    ASSERT_TRUE(QM_Bitmap::SetBmpPixel(bytes, 0, 32, 0x01020304));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[3], 4);
    EXPECT_EQ(QM_Bitmap::GetBmpPixel(bytes, 0, 24), 0x010203u);
    EXPECT_FALSE(QM_Bitmap::SetBmpPixel(bytes, 0, 12, 1));
    EXPECT_EQ(bytes[0], 1);
}

TEST(BitmapStorage, ReadsOutsideTheBitmapAreRefused)
{
    kvhost::Session s;
    QM_Bitmap b = MakeRGB(3, 2, [](unsigned, unsigned) { return QM_Color{10, 20, 30}; });
    EXPECT_EQ(b.GetPxlColor(2, 1), (QM_Color{10, 20, 30}));
    for (auto xy : {std::pair<int, int>{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {1000000, 1000000}})
        EXPECT_EQ(b.GetPxlColor(xy.first, xy.second), gQM_Black_Color);
    QM_Bitmap empty;
    EXPECT_EQ(empty.GetPxlColor(0, 0), gQM_Black_Color);
    QM_Bitmap_Pointer ptr;
    EXPECT_FALSE(b.SetPointer(ptr, 3, 0));
    EXPECT_FALSE(b.SetPointer(ptr, 0, 2));
    EXPECT_FALSE(empty.SetPointer(ptr, 0, 0));
}

TEST(BitmapStorage, PaletteInsertRemoveAndNearest)
{
    kvhost::Session s;
    QM_Bitmap b;
    ASSERT_TRUE(b.NewImage(2, 2, 4, 3));
    for (int i = 0; i < 3; ++i)
        b.palette[4 * i + 2] = std::uint8_t(10 * (i + 1));  // reds 10, 20, 30
    ASSERT_TRUE(b.AddPaletteColor(1, QM_Color{99, 0, 0}));
    ASSERT_EQ(b.paletteCount, 4u);
    EXPECT_EQ(b.colorsUsed, 4u);
    EXPECT_EQ(b.pixelOffset, 54u + 16u);
    const int reds[] = {10, 99, 20, 30};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b.palette[4 * i + 2], reds[i]);
    ASSERT_TRUE(b.RemovePaletteColor(1));
    EXPECT_EQ(b.paletteCount, 3u);
    EXPECT_EQ(b.pixelOffset, 54u + 12u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.palette[4 * i + 2], 10 * (i + 1));
    EXPECT_FALSE(b.AddPaletteColor(4, gQM_Red_Color));   // beyond the count
    EXPECT_FALSE(b.RemovePaletteColor(3));

    const std::uint32_t storedFileSize = b.fileSize;
    ASSERT_TRUE(b.SetPaletteSize(16, true));
    EXPECT_EQ(b.palette[4 * 2 + 2], 30);
    EXPECT_EQ(b.fileSize, storedFileSize);
    EXPECT_FALSE(b.AddPaletteColor(0, gQM_Red_Color));  // already 2^4 entries
    EXPECT_FALSE(b.SetPaletteSize(17, true));
    EXPECT_FALSE(b.SetPaletteSize(0, true));
    ASSERT_TRUE(b.SetPaletteSize(2, false));
    EXPECT_EQ(b.palette[2], 0);
    ASSERT_TRUE(b.RemovePaletteColor(0));
    EXPECT_FALSE(b.RemovePaletteColor(0));  // the last entry stays

    QM_Bitmap d;
    ASSERT_TRUE(d.NewImage(2, 2, 8, 4));
    const QM_Color entries[] = {{0, 0, 0}, {100, 100, 100}, {100, 100, 100}, {250, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        d.palette[4 * i] = std::uint8_t(entries[i].blue);
        d.palette[4 * i + 1] = std::uint8_t(entries[i].green);
        d.palette[4 * i + 2] = std::uint8_t(entries[i].red);
    }
    EXPECT_EQ(d.NearestPaletteColorIndex(QM_Color{101, 99, 100}, 0, 3), 1u);
    EXPECT_EQ(d.NearestPaletteColorIndex(QM_Color{200, 10, 10}, 0, 3), 3u);
    EXPECT_EQ(d.NearestPaletteColorIndex(QM_Color{200, 10, 10}, 0, 2), 1u);
    EXPECT_EQ(d.NearestPaletteColorIndex(gQM_Black_Color, 2, 1), ~QM_ULong(0));
    EXPECT_EQ(d.NearestPaletteColorIndex(gQM_Black_Color, 0, 4), ~QM_ULong(0));

    QM_Bitmap direct;
    ASSERT_TRUE(direct.NewImage(2, 2, 24, 0));
    EXPECT_FALSE(direct.AddPaletteColor(0, gQM_Red_Color));
    EXPECT_FALSE(direct.RemovePaletteColor(0));
}

TEST(BitmapStorage, PixelDifferenceAndMerge)
{
    struct Case {
        QM_Color a, b;
        std::uint8_t threshold;
        bool soft;
        int expected;
    };
    const Case cases[] = {
        {{115, 0, 0}, {100, 0, 0}, 10, true, 0},    // f = 0
        {{115, 0, 0}, {100, 0, 0}, 20, true, 255},  // within the threshold
        {{115, 0, 0}, {100, 0, 0}, 12, true, 128},  // f = 0.25
        {{115, 0, 0}, {100, 0, 0}, 14, false, 0},
        {{115, 0, 0}, {100, 0, 0}, 15, false, 255},
        {{5, 9, 0}, {5, 9, 0}, 0, true, 255},
        {{5, 9, 0}, {5, 10, 0}, 0, true, 0},
        {{0, 0, 200}, {0, 0, 0}, 150, true, 85},    // f = 1/6
    };
    for (const Case& c : cases)
        EXPECT_EQ(QM_Bitmap::PixelDifference(c.a, c.b, c.threshold, c.soft), c.expected)
            << ColorText(c.a) << ColorText(c.b) << int(c.threshold);
    EXPECT_EQ(QM_Bitmap::MergeColors({200, 0, 100}, {0, 100, 100}, 0.25), (QM_Color{50, 75, 100}));
    EXPECT_EQ(QM_Bitmap::MergeColors({255, 0, 0}, {0, 0, 0}, 0.5), (QM_Color{128, 0, 0}));
}

TEST(BitmapStorage, CursorVisitsEveryPixelInOrder)
{
    kvhost::Session s;
    for (unsigned bits : {1u, 4u, 8u, 16u, 24u, 32u}) {
        QM_Bitmap b;
        ASSERT_TRUE(b.NewImage(9, 3, std::uint16_t(bits), bits < 24 ? 2 : 0));
        QM_Bitmap_Pointer ptr;
        ASSERT_TRUE(b.SetPointer(ptr, 0, 0));
        std::uint64_t n = 0;
        bool more = true;
        while (more) {
            const std::uint64_t x = n % 9, y = n / 9;
            ASSERT_EQ(ptr.x, x) << bits;
            ASSERT_EQ(ptr.y, y) << bits;
            ASSERT_EQ(ptr.address, PixelAt(b, x, y)) << bits << " at " << x << "," << y;
            ASSERT_EQ(ptr.bitOffset, bits == 1 ? x % 8 : bits == 4 ? (4 * x) % 8 : 0) << bits;
            more = ptr.NextPixel();
            ++n;
        }
        EXPECT_EQ(n, 27u) << bits;
        EXPECT_EQ(ptr.y, 0u);
        EXPECT_EQ(ptr.address, b.pixels);
        ptr.SetToPixel(9, 0);  // outside: ignored
        EXPECT_EQ(ptr.x, 0u);
        ptr.SetToPixel(8, 2);
        EXPECT_EQ(ptr.address, PixelAt(b, 8, 2));
    }
}

TEST(BitmapColor, ScaleOfTwoColours)
{
    kvhost::Session s;
    QM_List<QM_Color> scale;
    QM_Color::ComputeScale({0, 0, 0}, {100, 0, 50}, 5, scale);
    ASSERT_EQ(scale.count, 5);
    const QM_Color expected[] = {{0, 0, 0}, {20, 0, 10}, {40, 0, 20}, {60, 0, 30}, {100, 0, 50}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((*scale.handle)[i], expected[i]) << i;
    QM_Color::ComputeScale({0, 0, 0}, {0, 0, 90}, 4, scale);  // blue only: the middle stays at the start
    ASSERT_EQ(scale.count, 4);
    EXPECT_EQ((*scale.handle)[1], gQM_Black_Color);
    EXPECT_EQ((*scale.handle)[3], (QM_Color{0, 0, 90}));
    QM_Color::ComputeScale(gQM_White_Color, gQM_Black_Color, 1, scale);
    EXPECT_EQ(scale.count, 2);
}

}  // namespace
