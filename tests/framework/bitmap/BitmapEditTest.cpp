// Bitmap editing: region copy with quarter turns, selection fill, levels and border fading.
#include "BitmapTestUtil.h"

#include "Session.h"

using namespace bmptest;

namespace {

QM_Color Numbered(unsigned x, unsigned y) { return QM_Color{std::uint16_t(x), std::uint16_t(y), 7}; }

class BitmapEdit : public ::testing::Test {
protected:
    kvhost::Session session_;
};

TEST_F(BitmapEdit, QuarterTurnsPlaceEveryPixelByTheTable)
{
    const QM_Bitmap src = MakeRGB(3, 2, Numbered);
    struct Case {
        int rotation;
        unsigned dw, dh;
        // destination of source (u, v) in a destination at (1, 1)
        std::pair<unsigned, unsigned> (*to)(unsigned u, unsigned v);
    };
    const Case cases[] = {
        {0, 5, 4, [](unsigned u, unsigned v) { return std::make_pair(1 + u, 1 + v); }},
        {1, 4, 5, [](unsigned u, unsigned v) { return std::make_pair(1 + v, 1 + 3 - 1 - u); }},
        {2, 5, 4, [](unsigned u, unsigned v) { return std::make_pair(1 + 3 - 1 - u, 1 + 2 - 1 - v); }},
        {3, 4, 5, [](unsigned u, unsigned v) { return std::make_pair(1 + 2 - 1 - v, 1 + u); }},
    };
    for (const Case& c : cases) {
        QM_Bitmap dst;
        ASSERT_TRUE(dst.NewImage(c.dw - 1 + 1, c.dh - 1 + 1, 24, 0));
        ASSERT_TRUE(src.CopyRegionTo(0, 0, 3, 2, dst, 1, 1, c.rotation)) << c.rotation;
        for (unsigned v = 0; v < 2; ++v)
            for (unsigned u = 0; u < 3; ++u) {
                const auto t = c.to(u, v);
                EXPECT_EQ(dst.GetPxlColor(t.first, t.second), Numbered(u, v)) << c.rotation << ": " << u << "," << v;
            }
    }
}

TEST_F(BitmapEdit, RotationOneIntoATwoByThree)
{
    const QM_Bitmap src = MakeRGB(3, 2, Numbered);
    QM_Bitmap dst;
    ASSERT_TRUE(dst.NewImage(2, 3, 24, 0));
    ASSERT_TRUE(src.CopyRegionTo(0, 0, 3, 2, dst, 0, 0, 1));
    EXPECT_EQ(dst.GetPxlColor(0, 2), Numbered(0, 0));
    EXPECT_EQ(dst.GetPxlColor(1, 0), Numbered(2, 1));
    // Turning back the other way gives the original.
    QM_Bitmap back;
    ASSERT_TRUE(back.NewImage(3, 2, 24, 0));
    ASSERT_TRUE(dst.CopyRegionTo(0, 0, 2, 3, back, 0, 0, 3));
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            EXPECT_EQ(back.GetPxlColor(x, y), Numbered(x, y));
}

TEST_F(BitmapEdit, SubBytePixelsMoveOneByOne)
{
    for (unsigned bits : {1u, 4u}) {
        QM_Bitmap src, dst;
        ASSERT_TRUE(src.NewImage(11, 3, std::uint16_t(bits), 2));
        ASSERT_TRUE(dst.NewImage(3, 11, std::uint16_t(bits), 2));
        for (unsigned y = 0; y < 3; ++y)
            for (unsigned x = 0; x < 11; ++x)
                SetValue(src, x, y, (x * 3 + y) % 2);
        ASSERT_TRUE(src.CopyRegionTo(0, 0, 11, 3, dst, 0, 0, 3));
        for (unsigned y = 0; y < 3; ++y)
            for (unsigned x = 0; x < 11; ++x)
                EXPECT_EQ(Value(dst, 3 - 1 - y, x), (x * 3 + y) % 2) << bits;
    }
}

TEST_F(BitmapEdit, PaletteSourceIntoDirectColourAndMismatches)
{
    QM_Bitmap src;
    ASSERT_TRUE(src.NewImage(2, 2, 8, 3));
    src.palette[4 * 2 + 2] = 250;  // entry 2 is red 250
    SetValue(src, 1, 0, 2);
    QM_Bitmap rgb;
    ASSERT_TRUE(rgb.NewImage(2, 2, 24, 0));
    ASSERT_TRUE(src.CopyRegionTo(0, 0, 2, 2, rgb, 0, 0, 0));
    EXPECT_EQ(rgb.GetPxlColor(1, 0), (QM_Color{250, 0, 0}));
    QM_Bitmap otherPalette;
    ASSERT_TRUE(otherPalette.NewImage(2, 2, 8, 4));
    EXPECT_FALSE(src.CopyRegionTo(0, 0, 2, 2, otherPalette, 0, 0, 0));
    QM_Bitmap samePalette;
    ASSERT_TRUE(samePalette.NewImage(2, 2, 8, 3));
    EXPECT_TRUE(src.CopyRegionTo(0, 0, 2, 2, samePalette, 0, 0, 2));
    EXPECT_EQ(Value(samePalette, 0, 1), 2u);
}

TEST_F(BitmapEdit, RegionsOutsideEitherBitmapAreRefused)
{
    const QM_Bitmap src = MakeRGB(4, 3, Numbered);
    QM_Bitmap dst = MakeRGB(4, 3, [](unsigned, unsigned) { return gQM_White_Color; });
    const QM_ULong huge = ~QM_ULong(0);
    struct Case {
        QM_ULong x, y, w, h, dx, dy;
        int rotation;
    };
    const Case refused[] = {
        {0, 0, 0, 3, 0, 0, 0}, {0, 0, 4, 0, 0, 0, 0}, {1, 0, 4, 3, 0, 0, 0}, {0, 1, 4, 3, 0, 0, 0},
        {huge, 0, 2, 1, 0, 0, 0}, {0, 0, huge, 1, 0, 0, 0}, {0, 0, 4, 3, 1, 0, 0}, {0, 0, 4, 3, 0, 0, 1},
        {0, 0, 3, 3, 2, 0, 1}, {0, 0, 2, 2, huge, 0, 0}, {0, 0, 2, 2, 0, huge, 2},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(src.CopyRegionTo(c.x, c.y, c.w, c.h, dst, c.dx, c.dy, c.rotation))
            << c.x << " " << c.y << " " << c.w << " " << c.h << " " << c.dx << " " << c.dy << " " << c.rotation;
    EXPECT_TRUE(src.CopyRegionTo(0, 0, 2, 2, dst, 0, 0, 7));  // no such rotation: nothing copied
    EXPECT_EQ(dst.GetPxlColor(0, 0), gQM_White_Color);
    QM_Bitmap::CopyRegion(src, 0, 0, 4, 3, dst, 2, 2, 0);  // unchecked entry point: refuses silently
    EXPECT_EQ(dst.GetPxlColor(3, 2), gQM_White_Color);
}

TEST_F(BitmapEdit, SelectionFillMixesByTheMask)
{
    QM_Bitmap b = MakeRGB(3, 2, [](unsigned, unsigned) { return QM_Color{0, 100, 200}; });
    QM_Bitmap_Mask mask;
    mask.width = 3;
    mask.height = 2;
    mask.selection.SetSize(6, false);
    for (int i = 0; i < 6; ++i)
        (*mask.selection.handle)[i] = 0;
    ASSERT_TRUE(b.DeleteSelection(mask, gQM_White_Color));
    EXPECT_EQ(b.GetPxlColor(1, 1), (QM_Color{0, 100, 200}));
    for (int i = 0; i < 6; ++i)
        (*mask.selection.handle)[i] = 128;
    (*mask.selection.handle)[5] = 255;
    ASSERT_TRUE(b.DeleteSelection(mask, gQM_White_Color));
    // 255 x 128 / 255 + c x 127 / 255, rounded
    EXPECT_EQ(b.GetPxlColor(0, 0), (QM_Color{128, 178, 228}));
    EXPECT_EQ(b.GetPxlColor(2, 1), gQM_White_Color);

    QM_Bitmap_Mask wrong;
    wrong.width = 2;
    wrong.height = 2;
    wrong.selection.SetSize(4, false);
    EXPECT_FALSE(b.DeleteSelection(wrong, gQM_Red_Color));
    QM_Bitmap_Mask shortData;  // claims 3 x 2 but holds 5 bytes
    shortData.width = 3;
    shortData.height = 2;
    shortData.selection.SetSize(5, false);
    EXPECT_FALSE(b.DeleteSelection(shortData, gQM_Red_Color));
}

TEST_F(BitmapEdit, SelectionFillOfAPaletteImageUsesNearestEntries)
{
    QM_Bitmap b;
    ASSERT_TRUE(b.NewImage(3, 1, 8, 3));
    const QM_Color entries[] = {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            b.palette[4 * i + k] = std::uint8_t(entries[i].red);
    QM_Bitmap_Mask mask;
    mask.width = 3;
    mask.height = 1;
    mask.selection.SetSize(3, false);
    (*mask.selection.handle)[0] = 255;
    (*mask.selection.handle)[1] = 128;
    (*mask.selection.handle)[2] = 0;
    SetValue(b, 2, 0, 1);
    ASSERT_TRUE(b.DeleteSelection(mask, gQM_White_Color));
    EXPECT_EQ(Value(b, 0, 0), 2u);
    EXPECT_EQ(Value(b, 1, 0), 1u);  // black and white mixed half and half
    EXPECT_EQ(Value(b, 2, 0), 1u);  // nearest to its own colour
}

TEST_F(BitmapEdit, AutoLevelsClipAboutASixthOfAPercent)
{
    QM_Bitmap_Histogram hist;
    for (int i = 0; i < 256; ++i)
        hist.counts[1][i] = 1;  // red: flat; green: empty
    for (int i = 100; i < 200; ++i)
        hist.counts[3][i] = 10;  // blue: 100 to 199 only
    QM_Bitmap_Levels levels;
    levels.gamma[2] = 3;
    QM_Bitmap::GetAutoLevels(levels, hist);
    // Flat: c(1)/256 is nearer to 0.006 than c(2)/256, so black is 2; white likewise 253.
    EXPECT_EQ(levels.inputBlack[1], 2);
    EXPECT_EQ(levels.inputWhite[1], 253);
    EXPECT_EQ(levels.inputBlack[2], 0);
    EXPECT_EQ(levels.inputWhite[2], 0);
    EXPECT_EQ(levels.gamma[2], 1.0);  // reset first
    // Blue: the first count already overshoots 0.6 %, so the first step past it is taken.
    EXPECT_EQ(levels.inputBlack[3], 101);
    EXPECT_EQ(levels.inputWhite[3], 198);
    EXPECT_EQ(levels.inputBlack[0], 0);
    EXPECT_EQ(levels.inputWhite[0], 255);
}

TEST_F(BitmapEdit, LevelsByDefaultChangeNothingAndCanInvert)
{
    QM_Bitmap b = MakeRGB(256, 1, [](unsigned x, unsigned) {
        return QM_Color{std::uint16_t(x), std::uint16_t(255 - x), std::uint16_t((x * 7) % 256)};
    });
    const QM_Bitmap original = b;
    b.ApplyLevels(QM_Bitmap_Levels());
    for (unsigned x = 0; x < 256; ++x)
        ASSERT_EQ(b.GetPxlColor(x, 0), original.GetPxlColor(x, 0)) << x;
    QM_Bitmap_Levels invert;
    invert.outputBlack[1] = 255;
    invert.outputWhite[1] = 0;
    b.ApplyLevels(invert);
    for (unsigned x = 0; x < 256; ++x) {
        ASSERT_EQ(b.GetPxlColor(x, 0).red, 255 - x) << x;
        ASSERT_EQ(b.GetPxlColor(x, 0).green, original.GetPxlColor(x, 0).green) << x;
    }
    QM_Bitmap_Levels stretch;  // input 50..150 onto 0..255
    stretch.inputBlack[3] = 50;
    stretch.inputWhite[3] = 150;
    QM_Bitmap c = MakeRGB(3, 1, [](unsigned x, unsigned) { return QM_Color{0, 0, std::uint16_t(50 * (x + 1))}; });
    c.ApplyLevels(stretch);
    EXPECT_EQ(c.GetPxlColor(0, 0).blue, 0);
    EXPECT_EQ(c.GetPxlColor(1, 0).blue, 128);
    EXPECT_EQ(c.GetPxlColor(2, 0).blue, 255);
}

TEST_F(BitmapEdit, LevelsOfAPaletteImageChangeThePalette)
{
    QM_Bitmap b;
    ASSERT_TRUE(b.NewImage(2, 1, 8, 2));
    b.palette[4 * 1 + 2] = 40;
    SetValue(b, 1, 0, 1);
    QM_Bitmap_Levels invert;
    invert.outputBlack[0] = 255;
    invert.outputWhite[0] = 0;
    b.ApplyLevels(invert);
    EXPECT_EQ(Value(b, 1, 0), 1u);
    EXPECT_EQ(b.GetPxlColor(1, 0), (QM_Color{215, 255, 255}));
}

TEST_F(BitmapEdit, SmoothRectFadesFromTheNamedSide)
{
    QM_Bitmap b = MakeRGB(4, 4, [](unsigned, unsigned) { return gQM_Black_Color; });
    b.SmoothRect(QM_Bitmap_Top, QM_Color{200, 100, 0}, 0, 3, 0, 3);
    // w = (3 - y) / 4
    EXPECT_EQ(b.GetPxlColor(2, 0), (QM_Color{150, 75, 0}));
    EXPECT_EQ(b.GetPxlColor(2, 1), (QM_Color{100, 50, 0}));
    EXPECT_EQ(b.GetPxlColor(2, 3), gQM_Black_Color);
    QM_Bitmap r = MakeRGB(4, 2, [](unsigned, unsigned) { return gQM_White_Color; });
    r.SmoothRect(QM_Bitmap_Right, gQM_Black_Color, 0, 3, 0, 1);
    EXPECT_EQ(r.GetPxlColor(0, 0), gQM_White_Color);
    EXPECT_EQ(r.GetPxlColor(3, 1), (QM_Color{63, 63, 63}));  // 255 - 255 x 3/4, truncated
    // A rectangle beyond the image paints only its inside part.
    r.SmoothRect(QM_Bitmap_Left, gQM_Black_Color, -10, 100, -5, 50);

    QM_Bitmap pal;
    ASSERT_TRUE(pal.NewImage(4, 4, 8, 2));
    pal.SmoothRect(QM_Bitmap_Top, gQM_White_Color, 0, 3, 0, 3);
    for (std::uint64_t i = 0; i < pal.pixelBytes; ++i)
        ASSERT_EQ(pal.pixels[i], 0);
}

TEST_F(BitmapEdit, SmoothSideAndCornerFadeIntoTheReference)
{
    const QM_Color grey{100, 100, 100};
    QM_Bitmap b = MakeRGB(6, 5, [&](unsigned, unsigned) { return grey; });
    QM_List<QM_Bitmap_SmoothColor> cache;
    b.SmoothSide(QM_Bitmap_Top, cache, gQM_White_Color, 0, 6, 3);
    ASSERT_EQ(cache.count, 1);  // one reference colour along the whole side
    const QM_Color* g = *(*cache.handle)[0].gradient.handle;
    ASSERT_EQ((*cache.handle)[0].gradient.count, 4);
    EXPECT_EQ(b.GetPxlColor(4, 0), gQM_White_Color);
    EXPECT_EQ(b.GetPxlColor(4, 1), g[2]);
    EXPECT_EQ(b.GetPxlColor(4, 2), g[1]);
    EXPECT_EQ(b.GetPxlColor(4, 3), grey);
    EXPECT_NE(g[1], grey);

    QM_Bitmap c = MakeRGB(6, 5, [&](unsigned, unsigned) { return grey; });
    QM_List<QM_Bitmap_SmoothColor> cornerCache;
    c.SmoothCorner(QM_Bitmap_BottomRight, cornerCache, gQM_White_Color, 2);
    ASSERT_EQ(cornerCache.count, 1);
    const QM_Color* cg = *(*cornerCache.handle)[0].gradient.handle;
    EXPECT_EQ(c.GetPxlColor(5, 4), gQM_White_Color);
    EXPECT_EQ(c.GetPxlColor(4, 4), gQM_White_Color);
    EXPECT_EQ(c.GetPxlColor(5, 3), gQM_White_Color);
    EXPECT_EQ(c.GetPxlColor(4, 3), cg[1]);
    EXPECT_EQ(c.GetPxlColor(3, 3), grey);

    // Bands deeper than the image, or sides beyond it, paint nothing outside the rows.
    QM_Bitmap small = MakeRGB(3, 2, [&](unsigned, unsigned) { return grey; });
    QM_List<QM_Bitmap_SmoothColor> other;
    small.SmoothSide(QM_Bitmap_Bottom, other, gQM_White_Color, -5, 50, 2);
    small.SmoothCorner(QM_Bitmap_TopLeft, other, gQM_White_Color, 2);
    small.SmoothSide(QM_Bitmap_Right, other, gQM_White_Color, -5, 50, 1);
    EXPECT_EQ(small.GetPxlColor(2, 1), gQM_White_Color);
    EXPECT_EQ(small.GetPxlColor(0, 0), grey);
}

}  // namespace
