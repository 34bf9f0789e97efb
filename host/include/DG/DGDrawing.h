// The host's drawing layer for user items, list-box cells and list-view entries:
// a context made from an update message's drawing data, valid while it lives.
#pragma once
#include "GS/UniString.h"

#include <vector>

namespace NewDisplay {

struct Color {
    UInt8 red = 0, green = 0, blue = 0, alpha = 255;
};

struct Point {
    float x = 0, y = 0;
};

struct Arc {
    Point center;
    float radius = 0;
    float beginAngle = 0;  // radians
    float sweep = 0;       // radians, negative: clockwise
};

// The drawing data of one update message: its drawing context and the scale
// of item pixels to device pixels.
class UpdateData {
public:
    UpdateData(void* drawContext, double scale) : drawContext_(drawContext), scale_(scale) {}
    void* DrawContext() const { return drawContext_; }
    double Scale() const { return scale_; }

private:
    void* drawContext_;
    double scale_;
};

class NativeContext {
public:
    NativeContext(const NativeContext&) = delete;
    NativeContext& operator=(const NativeContext&) = delete;
    virtual ~NativeContext();

    void SetForeColor(const Color& c);
    void SetBackColor(const Color& c);
    void SetLineWidth(float width);
    // 8 rows of 8 bits; set bits in the foreground colour, clear bits in the background colour.
    void SetFillPattern(const UInt8 pattern[8]);
    void SetSolidFill();
    void FillRect(float left, float top, float right, float bottom);
    void FrameRect(float left, float top, float right, float bottom);
    void FillPolygon(const std::vector<Point>& points);
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    Point GetCurrentPosition() const;
    void DrawArc(const Arc& arc);
    void DrawText(float x, float y, const GS::UniString& text);
    // A picture of the host's picture format drawn into a rectangle.
    void DrawPicture(const char* data, Int32 nBytes, float left, float top, float right, float bottom);

protected:
    NativeContext(const UpdateData& data, int kind);

private:
    void* sink_;
    Color fore_, back_;
    float lineWidth_ = 1;
    bool patterned_ = false;
    UInt8 pattern_[8] = {};
    Point pen_;
};

class UserItemUpdateNativeContext : public NativeContext {
public:
    explicit UserItemUpdateNativeContext(const UpdateData& data) : NativeContext(data, 0) {}
};

class ListBoxUpdateEventContext : public NativeContext {
public:
    explicit ListBoxUpdateEventContext(const UpdateData& data) : NativeContext(data, 1) {}
};

class ListViewUpdateEventContext : public NativeContext {
public:
    explicit ListViewUpdateEventContext(const UpdateData& data) : NativeContext(data, 2) {}
};

}  // namespace NewDisplay
