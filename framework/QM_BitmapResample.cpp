// Bitmap resampling: colour at a non-integer position, rotation by any angle, resizing.
#include "QM_Bitmap.h"

#include <cmath>

namespace {

// Positions further out than this are outside any bitmap; keeps conversions to integers defined.
constexpr double kFarOutside = 4.0e9;

bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < kFarOutside; }

// cos and sin of exact quarter and half turns are not exactly 0 and 1; a position within this
// of a whole number is that number, so that truncation does not move it to the pixel before.
constexpr double kSnap = 1e-9;
double Snap(double v)
{
    const double r = std::round(v);
    return std::fabs(v - r) < kSnap ? r : v;
}

std::int64_t Clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Cubic through four samples at -1, 0, 1, 2, evaluated at t in [0, 1), truncated.
std::int64_t Cubic(std::int64_t p0, std::int64_t p1, std::int64_t p2, std::int64_t p3, double t)
{
    const double a = double(p0 - p1), b = double(p2 - p1), c = double(p3 - p1);
    const double v = double(p1) + t * (-a / 3 + b - c / 6) + t * t * (a / 2 + b / 2) + t * t * t * (-a / 6 - b / 2 + c / 6);
    return std::int64_t(v);
}

void WriteBGR(std::uint8_t* a, QM_Color const& c)
{
    a[0] = std::uint8_t(c.blue);
    a[1] = std::uint8_t(c.green);
    a[2] = std::uint8_t(c.red);
}

}  // namespace

bool QM_Bitmap::GetBicubicColors(double x, double y, double& fx, double& fy, QM_Color colours[4][4]) const
{
    if (!pixels || !Finite(x) || !Finite(y))
        return false;
    const std::int64_t x0 = std::int64_t(std::floor(x)), y0 = std::int64_t(std::floor(y));
    if (x0 < -2 || y0 < -2 || x0 > width || y0 > height)
        return false;
    fx = x - double(x0);
    fy = y - double(y0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            colours[i][j] = GetPxlColor(QM_Long(Clamp(x0 - 1 + i, 0, width - 1)), QM_Long(Clamp(y0 - 1 + j, 0, height - 1)));
    return true;
}

bool QM_Bitmap::GetInterpolatedColor(QM_Color& colour, int kind, double x, double y, QM_Color const& background,
                                     double const* boxWidth, double const* boxHeight) const
{
    colour = background;
    if (!pixels || !Finite(x) || !Finite(y))
        return false;
    const std::int64_t w = width, h = height;
    switch (kind) {
    case QM_Bitmap_Bilinear: {
        const std::int64_t x0 = std::int64_t(std::floor(x)), y0 = std::int64_t(std::floor(y));
        if (x0 < -1 || x0 >= w || y0 < -1 || y0 >= h)
            return false;
        const double fx = x - double(x0), fy = y - double(y0);
        const QM_Color ul = GetPxlColor(QM_Long(Clamp(x0, 0, w - 1)), QM_Long(Clamp(y0, 0, h - 1)));
        const QM_Color ur = GetPxlColor(QM_Long(Clamp(x0 + 1, 0, w - 1)), QM_Long(Clamp(y0, 0, h - 1)));
        const QM_Color ll = GetPxlColor(QM_Long(Clamp(x0, 0, w - 1)), QM_Long(Clamp(y0 + 1, 0, h - 1)));
        const QM_Color lr = GetPxlColor(QM_Long(Clamp(x0 + 1, 0, w - 1)), QM_Long(Clamp(y0 + 1, 0, h - 1)));
        const double wlr = fx * fy, wll = fy - fx * fy, wur = fx - fx * fy, wul = 1 - wlr - wll - wur;
        auto mix = [&](std::uint16_t QM_Color::*c) {
            return std::uint16_t(std::int64_t(wul * (ul.*c) + wur * (ur.*c) + wll * (ll.*c) + wlr * (lr.*c)));
        };
        colour = QM_Color{mix(&QM_Color::red), mix(&QM_Color::green), mix(&QM_Color::blue)};
        return true;
    }
    case QM_Bitmap_Bicubic: {
        double fx = 0, fy = 0;
        QM_Color s[4][4];
        if (!GetBicubicColors(x, y, fx, fy, s))
            return false;
        auto component = [&](std::uint16_t QM_Color::*c) {
            std::int64_t rows[4];
            for (int j = 0; j < 4; ++j)
                rows[j] = Cubic(s[0][j].*c, s[1][j].*c, s[2][j].*c, s[3][j].*c, fx);
            // Not limited to 0..255: callers that write bytes keep the low 8 bits.
            return std::uint16_t(Cubic(rows[0], rows[1], rows[2], rows[3], fy));
        };
        colour = QM_Color{component(&QM_Color::red), component(&QM_Color::green), component(&QM_Color::blue)};
        return true;
    }
    case QM_Bitmap_AreaAverage: {
        const double hx = boxWidth ? *boxWidth / 2 : 1.0;
        const double hy = boxHeight ? *boxHeight / 2 : 1.0;
        if (!Finite(hx) || !Finite(hy))
            return false;
        const std::int64_t c0 = std::int64_t(std::floor(x - hx + 0.5)), c1 = std::int64_t(std::floor(x + hx - 0.5));
        const std::int64_t r0 = std::int64_t(std::floor(y - hy + 0.5)), r1 = std::int64_t(std::floor(y + hy - 0.5));
        if (c1 < 0 || r1 < 0 || c0 >= w || r0 >= h)
            return false;
        const std::int64_t fc = Clamp(c0, 0, w - 1), lc = Clamp(c1, 0, w - 1);
        const std::int64_t fr = Clamp(r0, 0, h - 1), lr = Clamp(r1, 0, h - 1);
        // A box smaller than one pixel holds none: refused rather than divided by zero.
        if (fc > lc || fr > lr)
            return false;
        std::uint64_t sr = 0, sg = 0, sb = 0;
        for (std::int64_t r = fr; r <= lr; ++r)
            for (std::int64_t c = fc; c <= lc; ++c) {
                const QM_Color p = GetPxlColor(QM_Long(c), QM_Long(r));
                sr += p.red;
                sg += p.green;
                sb += p.blue;
            }
        const std::uint64_t n = std::uint64_t((lc - fc + 1) * (lr - fr + 1));
        colour = QM_Color{std::uint16_t(sr / n), std::uint16_t(sg / n), std::uint16_t(sb / n)};
        return true;
    }
    default: {
        const std::int64_t tx = std::int64_t(x), ty = std::int64_t(y);  // toward zero
        if (tx < 0 || ty < 0 || tx >= w || ty >= h)
            return false;
        colour = GetPxlColor(QM_Long(tx), QM_Long(ty));
        return true;
    }
    }
}

bool QM_Bitmap::GetRotated(QM_Bitmap& destination, int kind, double angle, QM_Color const& background,
                           double const* centreX, double const* centreY, bool enlarge) const
{
    if (!pixels || !std::isfinite(angle))
        return false;
    const double cx = centreX ? *centreX : double(width / 2);
    const double cy = centreY ? *centreY : double(height / 2);
    if (!Finite(cx) || !Finite(cy))
        return false;
    const double c = std::cos(angle), s = std::sin(angle);
    std::int64_t minX = 0, minY = 0, maxX = width, maxY = height;
    if (enlarge) {
        const double corners[4][2] = {{0, 0}, {double(width), 0}, {0, double(height)}, {double(width), double(height)}};
        for (int k = 0; k < 4; ++k) {
            const double dx = corners[k][0] - cx, dy = corners[k][1] - cy;
            const double tx = Snap(cx + c * dx + s * dy);  // the inverse of the sampling turn
            const double ty = Snap(cy - s * dx + c * dy);
            if (!Finite(tx) || !Finite(ty))
                return false;
            const std::int64_t ix = std::int64_t(tx), iy = std::int64_t(ty);
            if (k == 0 || ix < minX) minX = ix;
            if (k == 0 || ix > maxX) maxX = ix;
            if (k == 0 || iy < minY) minY = iy;
            if (k == 0 || iy > maxY) maxY = iy;
        }
    }
    if (maxX <= minX || maxY <= minY)
        return false;
    const bool nearest = kind == QM_Bitmap_Nearest;
    // Made aside, so that the destination may be this bitmap and is unchanged on failure.
    QM_Bitmap made;
    const QM_ULong outW = QM_ULong(maxX - minX), outH = QM_ULong(maxY - minY);
    if (!(nearest ? made.NewImage(outW, outH, *this) : made.NewImage(outW, outH, 24, 0)))
        return false;
    QM_ULong backIndex = 0;
    if (nearest && HasPalette())
        backIndex = NearestPaletteColorIndex(background, 0, QM_ULong(paletteCount - 1));
    QM_Bitmap_Pointer ptr;
    if (!made.SetPointer(ptr, 0, 0))
        return false;
    do {
        const double X = double(minX + std::int64_t(ptr.x)), Y = double(minY + std::int64_t(ptr.y));
        const double sx = Snap(cx + c * (X - cx) - s * (Y - cy));
        const double sy = Snap(cy + s * (X - cx) + c * (Y - cy));
        if (nearest) {
            const bool inside = Finite(sx) && Finite(sy) && std::int64_t(sx) >= 0 && std::int64_t(sy) >= 0 &&
                                std::int64_t(sx) < width && std::int64_t(sy) < height;
            if (inside) {
                const std::uint64_t ix = std::uint64_t(std::int64_t(sx)), iy = std::uint64_t(std::int64_t(sy));
                const std::uint8_t* from = pixels + (std::uint64_t(bitCount) * ix) / 8 + iy * rowBytes;
                SetBmpPixel(ptr.address, ptr.x, bitCount, GetBmpPixel(from, ix, bitCount));
            } else if (HasPalette()) {
                SetBmpPixel(ptr.address, ptr.x, bitCount, std::uint32_t(backIndex));
            } else {
                WriteBGR(ptr.address, background);
            }
        } else {
            QM_Color colour;
            GetInterpolatedColor(colour, kind, sx, sy, background, nullptr, nullptr);
            WriteBGR(ptr.address, colour);
        }
    } while (ptr.NextPixel());
    destination.Swap(made);
    return true;
}

bool QM_Bitmap::GetResized(QM_Bitmap& destination, int kind, QM_ULong newWidth, QM_ULong newHeight) const
{
    if (!pixels || newWidth == 0 || newHeight == 0)
        return false;
    const bool nearest = kind == QM_Bitmap_Nearest;
    QM_Bitmap made;
    if (!(nearest ? made.NewImage(newWidth, newHeight, *this) : made.NewImage(newWidth, newHeight, 24, 0)))
        return false;
    // The first and last pixels of each row and column map onto the source's first and last.
    // A new size of 1 has no such ratio: its one pixel samples the source's middle, and an
    // area average covers the whole source.
    const double rx = newWidth > 1 ? double(width - 1) / double(newWidth - 1) : 0.0;
    const double ry = newHeight > 1 ? double(height - 1) / double(newHeight - 1) : 0.0;
    const double x1 = double(width - 1) / 2, y1 = double(height - 1) / 2;
    double boxW = newWidth > 1 ? rx : double(width);
    double boxH = newHeight > 1 ? ry : double(height);
    if (boxW < 1)
        boxW = 1;
    if (boxH < 1)
        boxH = 1;
    QM_Bitmap_Pointer ptr;
    if (!made.SetPointer(ptr, 0, 0))
        return false;
    do {
        const double sx = newWidth > 1 ? double(ptr.x) * rx : x1;
        const double sy = newHeight > 1 ? double(ptr.y) * ry : y1;
        if (nearest) {
            std::uint64_t ix = std::uint64_t(sx), iy = std::uint64_t(sy);
            if (ix >= std::uint64_t(width))  // rounding at the last column
                ix = std::uint64_t(width) - 1;
            if (iy >= std::uint64_t(height))
                iy = std::uint64_t(height) - 1;
            const std::uint8_t* from = pixels + (std::uint64_t(bitCount) * ix) / 8 + iy * rowBytes;
            SetBmpPixel(ptr.address, ptr.x, bitCount, GetBmpPixel(from, ix, bitCount));
        } else {
            QM_Color colour;
            GetInterpolatedColor(colour, kind, sx, sy, gQM_Black_Color, &boxW, &boxH);
            WriteBGR(ptr.address, colour);
        }
    } while (ptr.NextPixel());
    destination.Swap(made);
    return true;
}
