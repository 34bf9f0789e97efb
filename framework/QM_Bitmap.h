// QM_Bitmap: an uncompressed device-independent bitmap in memory (header fields, palette,
// rows top row first), read from and written to BMP data, edited and resampled without the host.
#pragma once
#include "GS/GSTypes.h"
#include "QM_BuildVariant.h"
#include "QM_Color.h"
#include "QM_List.h"
#include "QM_String.h"  // QM_ULong

#include <cstdint>

// Quarter-turn rotations of a copied region.
enum QM_Bitmap_Rotation : int { QM_Bitmap_Rot0 = 0, QM_Bitmap_Rot90CCW = 1, QM_Bitmap_Rot180 = 2, QM_Bitmap_Rot90CW = 3 };

enum QM_Bitmap_Side : int { QM_Bitmap_Top = 0, QM_Bitmap_Left = 1, QM_Bitmap_Bottom = 2, QM_Bitmap_Right = 3 };

enum QM_Bitmap_Corner : int {
    QM_Bitmap_TopLeft = 0,
    QM_Bitmap_TopRight = 1,
    QM_Bitmap_BottomLeft = 2,
    QM_Bitmap_BottomRight = 3
};

enum QM_Bitmap_Interpolation : int {
    QM_Bitmap_Nearest = 1,
    QM_Bitmap_Bilinear = 2,
    QM_Bitmap_Bicubic = 3,
    QM_Bitmap_AreaAverage = 4
};

// One selection byte per pixel, row by row (index = width x y + x); 255 fully selected.
struct QM_Bitmap_Mask {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    QM_List<std::uint8_t> selection;
};

// Tonal levels per channel: 0 all colours, 1 red, 2 green, 3 blue, 4 not used.
struct QM_Bitmap_Levels {
    double gamma[5];
    std::uint8_t inputBlack[5];
    std::uint8_t inputWhite[5];
    std::uint8_t outputBlack[5];
    std::uint8_t outputWhite[5];

    QM_Bitmap_Levels() { Reset(); }
    void Reset()
    {
        for (int c = 0; c < 5; ++c) {
            gamma[c] = 1.0;
            inputBlack[c] = 0;
            inputWhite[c] = 255;
            outputBlack[c] = 0;
            outputWhite[c] = 255;
        }
    }
};

// Counts per value: channel 0 all colours, 1 red, 2 green, 3 blue; filled by the caller.
struct QM_Bitmap_Histogram {
    double counts[4][256] = {};
};

// A gradient of the border fading, cached by its reference colour.
struct QM_Bitmap_SmoothColor {
    QM_Color reference;
    QM_Color target;
    QM_List<QM_Color> gradient;
};

// A cursor over the pixels of one bitmap, moving row by row.
struct QM_Bitmap_Pointer {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint8_t bytesPerPixel = 0;
    std::uint64_t rowBytes = 0;
    std::uint8_t* pixels = nullptr;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint16_t bitOffset = 0;
    std::uint8_t* address = nullptr;

    // A position outside the bitmap is ignored: the cursor stays where it was.
    void SetToPixel(std::uint64_t px, std::uint64_t py);
    // One pixel to the right, wrapping to the next row; false when it wrapped past the last row.
    bool NextPixel();
};

class QM_Bitmap {
public:
    // Mirrors the BMP file header (without the signature) and the 40-byte information header.
    std::uint32_t fileSize = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t pixelOffset = 0;  // below 55: no palette
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // always positive in memory
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xResolution = 0;
    std::int32_t yResolution = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
    std::uint8_t* palette = nullptr;  // blue, green, red, 0 per entry
    std::uint64_t paletteCount = 0;
    std::uint8_t* pixels = nullptr;  // top row first
    std::uint64_t pixelBytes = 0;
    std::uint64_t rowBytes = 0;

    QM_Bitmap() = default;
    QM_Bitmap(QM_Bitmap const& other);
    QM_Bitmap& operator=(QM_Bitmap const& other);
    ~QM_Bitmap();

    // Storage and BMP data
    [[nodiscard]] bool NewImage(QM_ULong width, QM_ULong height, unsigned short bitCount, QM_ULong paletteEntries);
    [[nodiscard]] bool NewImage(QM_ULong width, QM_ULong height, QM_Bitmap const& model);
    // 1 accepted, 0 no data, -1 not accepted; the bitmap is emptied first in every case.
    int SetImage(GSConstHandle data);
    [[nodiscard]] bool GetImage(GSHandle data, bool mirror, bool topDown) const;

    // Pixels
    static std::uint32_t GetBmpPixel(std::uint8_t const* address, std::uint64_t x, std::uint16_t bitCount);
    static bool SetBmpPixel(std::uint8_t* address, std::uint64_t x, std::uint16_t bitCount, std::uint32_t value);
    // Outside the bitmap, or a pixel value beyond the palette: black.
    QM_Color GetPxlColor(QM_Long x, QM_Long y) const;

    // Palette
    [[nodiscard]] bool SetPaletteSize(QM_ULong entries, bool keep);
    [[nodiscard]] bool AddPaletteColor(QM_ULong index, QM_Color const& colour);
    [[nodiscard]] bool RemovePaletteColor(QM_ULong index);
    QM_ULong NearestPaletteColorIndex(QM_Color const& colour, QM_ULong first, QM_ULong last) const;
    static std::uint8_t PixelDifference(QM_Color const& a, QM_Color const& b, std::uint8_t threshold, bool soft);
    static QM_Color MergeColors(QM_Color const& a, QM_Color const& b, double weight);

    [[nodiscard]] bool SetPointer(QM_Bitmap_Pointer& pointer, QM_ULong x, QM_ULong y) const;

    // Editing
    [[nodiscard]] bool CopyRegionTo(QM_ULong x, QM_ULong y, QM_ULong w, QM_ULong h, QM_Bitmap& destination,
                                    QM_ULong destX, QM_ULong destY, int rotation) const;
    static void CopyRegion(QM_Bitmap const& source, QM_ULong x, QM_ULong y, QM_ULong w, QM_ULong h,
                           QM_Bitmap& destination, QM_ULong destX, QM_ULong destY, int rotation);
    [[nodiscard]] bool DeleteSelection(QM_Bitmap_Mask const& mask, QM_Color const& colour);
    static void GetAutoLevels(QM_Bitmap_Levels& levels, QM_Bitmap_Histogram const& histogram);
    void ApplyLevels(QM_Bitmap_Levels const& levels);
    void SmoothRect(int side, QM_Color const& colour, QM_Long x1, QM_Long x2, QM_Long y1, QM_Long y2);
    void SmoothSide(int side, QM_List<QM_Bitmap_SmoothColor>& cache, QM_Color const& colour, QM_Long const& from,
                    QM_Long const& to, QM_Long const& depth);
    void SmoothCorner(int corner, QM_List<QM_Bitmap_SmoothColor>& cache, QM_Color const& colour,
                      QM_Long const& size);

    // Resampling
    bool GetInterpolatedColor(QM_Color& colour, int kind, double x, double y, QM_Color const& background,
                              double const* boxWidth, double const* boxHeight) const;
    bool GetBicubicColors(double x, double y, double& fx, double& fy, QM_Color colours[4][4]) const;
    [[nodiscard]] bool GetRotated(QM_Bitmap& destination, int kind, double angle, QM_Color const& background,
                                  double const* centreX, double const* centreY, bool enlarge) const;
    [[nodiscard]] bool GetResized(QM_Bitmap& destination, int kind, QM_ULong newWidth, QM_ULong newHeight) const;

    // Row bytes of a row of `width` pixels of `bitCount` bits: whole bytes rounded up to 4.
    static std::uint64_t RowBytesFor(std::uint64_t width, std::uint16_t bitCount);
    bool HasPalette() const { return paletteCount > 0; }

private:
    void Empty();
    void Swap(QM_Bitmap& other) noexcept;
    void WriteColor(std::uint8_t* address, QM_Color const& colour) const;
    QM_Color PaletteColor(std::uint64_t index) const;
    QM_Bitmap_SmoothColor const* FindOrMakeGradient(QM_List<QM_Bitmap_SmoothColor>& cache, QM_Color const& reference,
                                                    QM_Color const& colour, QM_Long entries);
};
