// Drawing contexts of update messages: every primitive is recorded for its target.
#include "DG/DGDrawing.h"

#include "Engine.h"
#include "DialogModel.h"
#include "pict/Codecs.h"

#include <cstring>

namespace NewDisplay {

using kvhost::dg::DrawOp;

NativeContext::NativeContext(const UpdateData& data, int) : sink_(data.DrawContext()) {}

NativeContext::~NativeContext() = default;

namespace {

void Put(void* sink, DrawOp op)
{
    // A context made from stale or foreign drawing data draws nothing.
    if (auto* ops = kvhost::dg::SinkOps(sink))
        ops->push_back(std::move(op));
}

}  // namespace

void NativeContext::SetForeColor(const Color& c) { fore_ = c; }
void NativeContext::SetBackColor(const Color& c) { back_ = c; }
void NativeContext::SetLineWidth(float width) { lineWidth_ = width; }

void NativeContext::SetFillPattern(const UInt8 pattern[8])
{
    patterned_ = pattern != nullptr;
    if (pattern)
        std::memcpy(pattern_, pattern, 8);
}

void NativeContext::SetSolidFill() { patterned_ = false; }

#define KV_DRAWOP(name, ...)                                   \
    DrawOp op;                                                 \
    op.op = name;                                              \
    op.coords = {__VA_ARGS__};                                 \
    op.fore = fore_;                                           \
    op.back = back_;                                           \
    op.lineWidth = lineWidth_;                                 \
    op.patterned = patterned_;                                 \
    if (patterned_)                                            \
        op.pattern.assign(pattern_, pattern_ + 8);

void NativeContext::FillRect(float left, float top, float right, float bottom)
{
    KV_DRAWOP("fillRect", left, top, right, bottom)
    Put(sink_, std::move(op));
}

void NativeContext::FrameRect(float left, float top, float right, float bottom)
{
    KV_DRAWOP("frameRect", left, top, right, bottom)
    Put(sink_, std::move(op));
}

void NativeContext::FillPolygon(const std::vector<Point>& points)
{
    KV_DRAWOP("fillPolygon")
    for (const Point& p : points) {
        op.coords.push_back(p.x);
        op.coords.push_back(p.y);
    }
    Put(sink_, std::move(op));
}

void NativeContext::MoveTo(float x, float y) { pen_ = Point{x, y}; }

void NativeContext::LineTo(float x, float y)
{
    KV_DRAWOP("line", pen_.x, pen_.y, x, y)
    Put(sink_, std::move(op));
    pen_ = Point{x, y};
}

Point NativeContext::GetCurrentPosition() const { return pen_; }

void NativeContext::DrawArc(const Arc& arc)
{
    KV_DRAWOP("arc", arc.center.x, arc.center.y, arc.radius, arc.beginAngle, arc.sweep)
    Put(sink_, std::move(op));
}

void NativeContext::DrawText(float x, float y, const GS::UniString& text)
{
    KV_DRAWOP("text", x, y)
    op.text = text;
    Put(sink_, std::move(op));
}

void NativeContext::DrawPicture(const char* data, Int32 nBytes, float left, float top, float right, float bottom)
{
    KV_DRAWOP("picture", left, top, right, bottom)
    op.bytes = data ? nBytes : 0;
    op.pixels = data && nBytes > 0 ? kvhost::dg::PictureDigest(data, std::size_t(nBytes)) : 0;
    Put(sink_, std::move(op));
}

#undef KV_DRAWOP

}  // namespace NewDisplay

namespace kvhost::dg {

UInt64 PictureDigest(const void* data, std::size_t size)
{
    pict::Raster raster;
    if (!data || !pict::Decode(static_cast<const UInt8*>(data), size, raster))
        return 0;
    // FNV-1a over the size and the red, green and blue of every pixel.
    UInt64 h = 14695981039346656037ull;
    auto mix = [&h](UInt64 v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(raster.width);
    mix(raster.height);
    for (std::size_t i = 0; i + 3 < raster.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            mix(raster.rgba[i + c]);
    return h;
}

}  // namespace kvhost::dg
