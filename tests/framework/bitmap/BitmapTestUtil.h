// Helpers of the bitmap tests: byte handles, fixture files made by Pillow, small bitmaps.
#pragma once
#include "QM_Bitmap.h"

#include "GS/GSMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace bmptest {

using Bytes = std::vector<std::uint8_t>;

// A host handle holding a copy of the bytes, freed with the object.
class Handle {
public:
    explicit Handle(Bytes const& b)
    {
        EXPECT_EQ(BMPtrToHandle(reinterpret_cast<const char*>(b.data()), &h_, GSSize(b.size())), 0);
    }
    explicit Handle(std::size_t n) : h_(BMAllocateHandle(GSSize(n), ALLOCATE_CLEAR, 0)) {}
    ~Handle() { BMKillHandle(&h_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    GSHandle get() const { return h_; }
    Bytes bytes() const
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(*h_);
        return Bytes(p, p + BMGetHandleSize(h_));
    }

private:
    GSHandle h_ = nullptr;
};

inline Bytes ReadFile(std::filesystem::path const& p)
{
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in.good()) << p;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(std::filesystem::path const& p, Bytes const& b)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    ASSERT_TRUE(out.good()) << p;
}

struct Pixel {
    int r, g, b, index;
};
struct Expected {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;  // top row first
};

inline Expected ReadExpected(std::filesystem::path const& p)
{
    Expected e;
    std::ifstream in(p);
    EXPECT_TRUE(in.good()) << p;
    in >> e.width >> e.height;
    for (int i = 0; i < e.width * e.height; ++i) {
        Pixel px{};
        in >> px.r >> px.g >> px.b >> px.index;
        e.pixels.push_back(px);
    }
    EXPECT_TRUE(!in.fail()) << p;
    return e;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("kv_bitmap_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path const& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs the fixture tool with Debian's interpreter; a missing interpreter or Pillow fails the test.
inline bool RunFixtureTool(std::string const& mode, std::filesystem::path const& dir)
{
    const std::string python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) {
        ADD_FAILURE() << python << " is missing (scripts/install-deps installs python3 and python3-pil)";
        return false;
    }
    const std::string cmd = python + " " KV_SOURCE_DIR "/tests/framework/bitmap/bmp_fixtures.py " + mode + " '" +
                            dir.string() + "'";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << cmd;
    return rc == 0;
}

inline std::uint8_t* PixelAt(QM_Bitmap const& b, std::uint64_t x, std::uint64_t y)
{
    return b.pixels + (std::uint64_t(b.bitCount) * x) / 8 + y * b.rowBytes;
}

inline std::uint32_t Value(QM_Bitmap const& b, std::uint64_t x, std::uint64_t y)
{
    return QM_Bitmap::GetBmpPixel(PixelAt(b, x, y), x, b.bitCount);
}

inline void SetValue(QM_Bitmap& b, std::uint64_t x, std::uint64_t y, std::uint32_t v)
{
    ASSERT_TRUE(QM_Bitmap::SetBmpPixel(PixelAt(b, x, y), x, b.bitCount, v));
}

inline void SetRGB(QM_Bitmap& b, std::uint64_t x, std::uint64_t y, int r, int g, int bl)
{
    std::uint8_t* p = PixelAt(b, x, y);
    p[0] = std::uint8_t(bl);
    p[1] = std::uint8_t(g);
    p[2] = std::uint8_t(r);
}

// A 24-bit image whose pixels are f(x, y) as (r, g, b).
template <class F>
QM_Bitmap MakeRGB(unsigned w, unsigned h, F f)
{
    QM_Bitmap b;
    EXPECT_TRUE(b.NewImage(w, h, 24, 0));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const QM_Color c = f(x, y);
            SetRGB(b, x, y, c.red, c.green, c.blue);
        }
    return b;
}

inline std::string ColorText(QM_Color const& c)
{
    std::ostringstream s;
    s << "(" << c.red << "," << c.green << "," << c.blue << ")";
    return s.str();
}

}  // namespace bmptest
