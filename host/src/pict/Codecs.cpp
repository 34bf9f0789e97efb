// BMP and PNG pixels for the host's converters and image layer.
#include "pict/Codecs.h"

#include <png.h>

#include <cstring>

namespace kvhost::pict {

namespace {

UInt32 Get32(const UInt8* p) { return UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24; }
UInt16 Get16(const UInt8* p) { return UInt16(p[0] | p[1] << 8); }
void Put32(std::vector<UInt8>& v, std::size_t at, UInt32 x)
{
    for (int i = 0; i < 4; ++i)
        v[at + std::size_t(i)] = UInt8(x >> (8 * i));
}
void Put16(std::vector<UInt8>& v, std::size_t at, UInt32 x)
{
    v[at] = UInt8(x);
    v[at + 1] = UInt8(x >> 8);
}

const UInt8 kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

Codec Sniff(const UInt8* data, std::size_t size)
{
    if (data && size >= 2 && data[0] == 'B' && data[1] == 'M')
        return Codec::Bmp;
    if (data && size >= 8 && std::memcmp(data, kPngSignature, 8) == 0)
        return Codec::Png;
    return Codec::Unknown;
}

bool DecodeBmp(const UInt8* p, std::size_t size, Raster& out)
{
    if (!p || size < 54 || p[0] != 'B' || p[1] != 'M')
        return false;
    const UInt64 pixelOffset = Get32(p + 10);
    const UInt64 headerSize = Get32(p + 14);
    const Int32 width = Int32(Get32(p + 18));
    const Int32 height = Int32(Get32(p + 22));
    const UInt16 planes = Get16(p + 26);
    const UInt16 bits = Get16(p + 28);
    const UInt32 compression = Get32(p + 30);
    UInt64 entries = Get32(p + 46);
    if (headerSize < 40 || planes != 1 || compression != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    const UInt64 w = UInt64(width);
    const UInt64 h = UInt64(height < 0 ? -Int64(height) : Int64(height));
    if (w * h > kMaxPixels)
        return false;
    if (bits > 8)
        entries = 0;
    else if (entries == 0)
        entries = UInt64(1) << bits;
    else if (entries > (UInt64(1) << bits))
        return false;
    const UInt64 paletteAt = 14 + headerSize;
    if (paletteAt + 4 * entries > size || pixelOffset < paletteAt + 4 * entries)
        return false;
    const UInt64 rowBytes = ((UInt64(bits) * w + 7) / 8 + 3) / 4 * 4;
    if (pixelOffset > size || h > (size - pixelOffset) / rowBytes)
        return false;
    out.width = UInt32(w);
    out.height = UInt32(h);
    out.rgba.assign(std::size_t(w * h * 4), 0);
    const UInt8* palette = p + paletteAt;
    for (UInt64 y = 0; y < h; ++y) {
        const UInt8* row = p + pixelOffset + (height < 0 ? y : h - 1 - y) * rowBytes;
        UInt8* dst = out.rgba.data() + y * w * 4;
        for (UInt64 x = 0; x < w; ++x, dst += 4) {
            if (bits <= 8) {
                UInt32 index = 0;
                if (bits == 8)
                    index = row[x];
                else if (bits == 4)
                    index = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
                else
                    index = (row[x / 8] >> (7 - x % 8)) & 1;
                if (index >= entries)
                    return false;
                dst[0] = palette[4 * index + 2];
                dst[1] = palette[4 * index + 1];
                dst[2] = palette[4 * index];
            } else {
                const UInt8* px = row + x * (bits / 8);
                dst[0] = px[2];
                dst[1] = px[1];
                dst[2] = px[0];
            }
            dst[3] = 255;
        }
    }
    return true;
}

bool DecodePng(const UInt8* data, std::size_t size, Raster& out)
{
    if (!data || size < 8)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    if (image.width == 0 || image.height == 0 || UInt64(image.width) * image.height > kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool Decode(const UInt8* data, std::size_t size, Raster& out)
{
    switch (Sniff(data, size)) {
    case Codec::Bmp:
        return DecodeBmp(data, size, out);
    case Codec::Png:
        return DecodePng(data, size, out);
    case Codec::Unknown:
        return false;
    }
    return false;
}

bool EncodeBmp(const Raster& in, std::vector<UInt8>& out)
{
    if (in.width == 0 || in.height == 0 || in.rgba.size() != std::size_t(in.width) * in.height * 4)
        return false;
    const UInt64 rowBytes = (UInt64(in.width) * 3 + 3) / 4 * 4;
    const UInt64 image = rowBytes * in.height;
    if (54 + image > INT32_MAX)
        return false;
    out.assign(std::size_t(54 + image), 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, UInt32(54 + image));
    Put32(out, 10, 54);
    Put32(out, 14, 40);
    Put32(out, 18, in.width);
    Put32(out, 22, in.height);
    Put16(out, 26, 1);
    Put16(out, 28, 24);
    Put32(out, 34, UInt32(image));
    Put32(out, 38, 2835);
    Put32(out, 42, 2835);
    for (UInt64 y = 0; y < in.height; ++y) {
        const UInt8* src = in.rgba.data() + (in.height - 1 - y) * UInt64(in.width) * 4;
        UInt8* dst = out.data() + 54 + y * rowBytes;
        for (UInt64 x = 0; x < in.width; ++x) {
            dst[3 * x] = src[4 * x + 2];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x];
        }
    }
    return true;
}

bool EncodePng(const Raster& in, std::vector<UInt8>& out)
{
    if (in.width == 0 || in.height == 0 || in.rgba.size() != std::size_t(in.width) * in.height * 4)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = in.width;
    image.height = in.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, in.rgba.data(), 0, nullptr) || size == 0)
        return false;
    out.assign(size, 0);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, in.rgba.data(), 0, nullptr))
        return false;
    out.resize(size);
    return true;
}

}  // namespace kvhost::pict
