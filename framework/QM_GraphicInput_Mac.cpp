// Graphic input of the macOS variant alone: the arc record, the modifier-key test,
// the other rubber bands and the cursor glyphs.
#include "QM_GraphicInput.h"

#include "Platform/Keyboard.h"
#include "QM_Geometry.h"
#include "QM_Language.h"
#include "QM_Window.h"

#include "GS/CHTruncate.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

void QM_GraphicInput_ArcInit(API_GetArcType& rec, API_Coord3D const& first, API_Coord3D const& second,
                             QM_String const& prompt, API_CursorSet* cursors, bool noDefaultFeedback, bool secondGiven)
{
    std::memset(&rec, 0, sizeof rec);
    rec.origo = first;
    rec.startCoordGiven = secondGiven;
    if (secondGiven)
        rec.startCoord = second;
    if (prompt.length > 0) {
        QM_CString bytes = prompt.ToCStr(QM_String::Application);
        if (bytes.bytes && bytes.length > 0)
            CHTruncate(bytes.bytes, rec.prompt, API_InputPromptSize);
    }
    rec.disableDefaultFeedback = noDefaultFeedback;
    if (cursors) {
        rec.changeCursorSet = true;
        rec.cursorSet = *cursors;
    }
}

void QM_GraphicInput_ArcInit(API_GetArcType& rec, API_Coord3D const& first, API_Coord3D const& second, short listID,
                             short index, API_CursorSet* cursors, bool noDefaultFeedback, bool secondGiven)
{
    const QM_String prompt = (listID != 0 && index != 0) ? QM_Resource_GetString(listID, index, true) : QM_String();
    QM_GraphicInput_ArcInit(rec, first, second, prompt, cursors, noDefaultFeedback, secondGiven);
}

bool QM_User_Input_IsModKeyStateOn(QM_ModKeyCodes key)
{
    UInt64 mask = 0;
    switch (key) {
    case QM_ModKey_Shift: mask = Platform::kModifierShift; break;
    case QM_ModKey_Control: mask = Platform::kModifierControl; break;
    case QM_ModKey_Option: mask = Platform::kModifierOption; break;
    case QM_ModKey_Command: mask = Platform::kModifierCommand; break;
    case QM_ModKey_CapsLock: mask = Platform::kModifierCapsLock; break;
    default: return false;
    }
    return (Platform::GetModifierFlags() & mask) != 0;
}

namespace {

API_Coord3D Flat(double x, double y) { return {x, y, 0}; }

// A closed outline of points (u, v) next to the cursor, in units of the window's scale.
struct UV {
    double u;
    double v;
};

void Chain(API_RubberLineInfo const* info, std::initializer_list<UV> pts, Int32 thick, bool close = false)
{
    const double s = QM_Window::GetScale();
    const double x = info->actCoord.x, y = info->actCoord.y;
    const UV* prev = nullptr;
    for (const UV& p : pts) {
        if (prev)
            QM_GraphicInput_DrawLine(Flat(x + prev->u * s, y + prev->v * s), Flat(x + p.u * s, y + p.v * s), thick);
        prev = &p;
    }
    if (close && pts.size() > 2) {
        const UV& f = *pts.begin();
        QM_GraphicInput_DrawLine(Flat(x + prev->u * s, y + prev->v * s), Flat(x + f.u * s, y + f.v * s), thick);
    }
}

}  // namespace

void QM_Rubber_Lines(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    QM_GraphicInput_DrawLine(gRubberData.anchor, info->actCoord, gRubberData.thickness1);
    QM_GraphicInput_DrawLine(gRubberData.anchor2, info->actCoord, gRubberData.thickness2);
}

void QM_Rubber_Line_Horizontal(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    QM_GraphicInput_DrawLine(gRubberData.anchor, Flat(info->actCoord.x, gRubberData.anchor.y), gRubberData.thickness1);
}

void QM_Rubber_Line_Vertical(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    QM_GraphicInput_DrawLine(gRubberData.anchor, Flat(gRubberData.anchor.x, info->actCoord.y), gRubberData.thickness1);
}

void QM_Rubber_Line_Horz_Vert(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const API_Coord3D& a = gRubberData.anchor;
    if (std::fabs(a.x - info->actCoord.x) >= std::fabs(a.y - info->actCoord.y))
        QM_Rubber_Line_Horizontal(info);
    else
        QM_Rubber_Line_Vertical(info);
}

void QM_Rubber_Right_Triangle_Small_Legs(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const API_Coord3D& a = gRubberData.anchor;
    const double x = info->actCoord.x, y = info->actCoord.y;
    QM_GraphicInput_DrawLine(Flat(a.x, a.y), Flat(a.x, y), gRubberData.thickness1);
    QM_GraphicInput_DrawLine(Flat(x, y), Flat(a.x, y), gRubberData.thickness2);
}

namespace {

void Box(double x1, double y1, double x2, double y2, Int32 t)
{
    QM_GraphicInput_DrawLine(Flat(x1, y1), Flat(x2, y1), t);
    QM_GraphicInput_DrawLine(Flat(x2, y1), Flat(x2, y2), t);
    QM_GraphicInput_DrawLine(Flat(x2, y2), Flat(x1, y2), t);
    QM_GraphicInput_DrawLine(Flat(x1, y2), Flat(x1, y1), t);
}

// The line through two points as p·x + q·y + r = 0.
QM_Line2D LineThrough(double x1, double y1, double x2, double y2)
{
    QM_Line2D l;
    l.a = y1 - y2;
    l.b = x2 - x1;
    l.c = y2 * x1 - y1 * x2;
    return l;
}

QM_Line2D PerpendicularThrough(QM_Line2D const& l, double px, double py)
{
    QM_Line2D p;
    if (std::fabs(l.a) >= 0.0001) {
        p.a = l.b / l.a;
        p.b = -1;
        p.c = py - px * l.b / l.a;
    } else {
        p.a = 1;
        p.b = 0;
        p.c = -px;
    }
    return p;
}

}  // namespace

void QM_Rubber_Rectangle(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const API_Coord3D& a = gRubberData.anchor;
    Box(a.x, a.y, info->actCoord.x, info->actCoord.y, gRubberData.thickness1);
}

void QM_Rubber_Rectangle_Translate(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const double dx = info->actCoord.x - gRubberData.anchor.x, dy = info->actCoord.y - gRubberData.anchor.y;
    const API_Coord3D& p = gRubberData.boxCorner1;
    const API_Coord3D& q = gRubberData.boxCorner2;
    Box(p.x + dx, p.y + dy, q.x + dx, q.y + dy, gRubberData.thickness1);
}

void QM_Rubber_Rectangle_Rotate(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const API_Coord3D& a = gRubberData.anchor;
    const API_Coord3D& c = info->actCoord;
    const double dx = std::cos(gRubberData.angle), dy = std::sin(gRubberData.angle);
    const QM_Line2D l1 = LineThrough(a.x, a.y, a.x + 2 * dx, a.y + 2 * dy);
    const QM_Line2D l2 = LineThrough(c.x, c.y, c.x + 2 * dx, c.y + 2 * dy);
    const QM_Line2D perpA = PerpendicularThrough(l1, a.x, a.y);
    const QM_Line2D perpC = PerpendicularThrough(l2, c.x, c.y);
    const API_Coord3D b = l1.Intersect3D(perpC, 0.0001);
    const API_Coord3D d = l2.Intersect3D(perpA, 0.0001);
    const Int32 t = gRubberData.thickness1;
    QM_GraphicInput_DrawLine(Flat(a.x, a.y), b, t);
    QM_GraphicInput_DrawLine(b, Flat(c.x, c.y), t);
    QM_GraphicInput_DrawLine(Flat(c.x, c.y), d, t);
    QM_GraphicInput_DrawLine(d, Flat(a.x, a.y), t);
}

// --- Cursor glyphs ------------------------------------------------------------------------

void QM_Cursor_Plus(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const Int32 t = gRubberData.thickness1;
    Chain(info, {{0.55, 1}, {1.05, 1}}, t);
    Chain(info, {{0.8, 0.75}, {0.8, 1.25}}, t);
}

void QM_Cursor_DoublePlus(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const Int32 t = gRubberData.thickness1;
    Chain(info, {{0.6, 1}, {1.1, 1}}, t);
    Chain(info, {{0.85, 0.75}, {0.85, 1.25}}, t);
    Chain(info, {{1.6, 0.82}, {1.1, 0.82}}, t);
    Chain(info, {{1.35, 0.57}, {1.35, 1.07}}, t);
}

void QM_Cursor_Minus(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    Chain(info, {{0.55, 1}, {1.05, 1}}, gRubberData.thickness1);
}

void QM_Cursor_Cross(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const Int32 t = gRubberData.thickness1;
    Chain(info, {{-0.5, 0}, {0.5, 0}}, t);
    Chain(info, {{0, -0.5}, {0, 0.5}}, t);
}

void QM_Cursor_Parallel(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    Chain(info, {{0.5, 1.27}, {1.27, 0.5}}, gRubberData.thickness1);
    Chain(info, {{0.7, 1.47}, {1.47, 0.7}}, gRubberData.thickness2);
}

void QM_Cursor_LinesConvergent(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    Chain(info, {{0.6, 0.5}, {1.1, 0.9}, {1.6, 0.5}}, gRubberData.thickness1);
}

void QM_Cursor_ArrowUp(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    Chain(info, {{-1.1, 0}, {-0.7, 0}, {-0.7, 0.6}, {-0.5, 0.6}, {-0.9, 1}, {-1.3, 0.6}, {-1.1, 0.6}}, gRubberData.thickness1,
          true);
}

void QM_Cursor_ArrowDown(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    Chain(info, {{-0.9, 0}, {-0.5, 0.4}, {-0.7, 0.4}, {-0.7, 1}, {-1.1, 1}, {-1.1, 0.4}, {-1.3, 0.4}}, gRubberData.thickness1,
          true);
}

void QM_Cursor_PolyClose(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const Int32 t = gRubberData.thickness1;
    Chain(info, {{-0.97, 0.12}, {-1.5, 0.12}, {-1.5, 0.63}, {-1.2, 0.63}, {-1.2, 1}, {-0.84, 1}, {-0.84, 0.25}}, t);
    Chain(info, {{-0.97, 0}, {-0.97, 0.25}, {-0.72, 0.25}, {-0.72, 0}}, t, true);
    Chain(info, {{-0.72, 0.25}, {-0.5, 0.47}}, t);
    Chain(info, {{-0.5, 0.47}, {-0.7, 0.47}}, t);
    Chain(info, {{-0.5, 0.47}, {-0.5, 0.27}}, t);
}

void QM_Cursor_PolyOpen(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const Int32 t = gRubberData.thickness1;
    Chain(info, {{-1.5, 0.23}, {-1.5, 0.43}, {-1.3, 0.43}, {-1.3, 0.23}}, t, true);
    Chain(info, {{-1.3, 0.33}, {-1, 0.33}, {-1, 0}, {-0.72, 0}, {-0.72, 0.5}, {-0.5, 0.72}}, t);
    Chain(info, {{-0.5, 0.72}, {-0.5, 0.52}}, t);
    Chain(info, {{-0.5, 0.72}, {-0.69, 0.72}}, t);
}

void QM_Cursor_NumberOne(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    // The stem and foot, then the flag curving back down to the start.
    Chain(info,
          {{-0.76, 1.3}, {-0.76, 1.21}, {-0.52, 1.21}, {-0.52, 0.5}, {-0.39, 0.5}, {-0.39, 1.49}, {-0.49, 1.49},
           {-0.56, 1.41}, {-0.65, 1.34}, {-0.76, 1.3}},
          gRubberData.thickness1);
}

void QM_Cursor_NumberTwo(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    // Base, diagonal, the bowl's outer curves, its inner curves, and the stroke back down.
    Chain(info,
          {{-0.86, 0.5}, {-0.19, 0.5}, {-0.19, 0.62}, {-0.73, 0.62}, {-0.36, 1.0}, {-0.3, 1.12}, {-0.31, 1.28},
           {-0.38, 1.41}, {-0.46, 1.48}, {-0.54, 1.5}, {-0.64, 1.48}, {-0.73, 1.43}, {-0.79, 1.36}, {-0.83, 1.27},
           {-0.71, 1.25}, {-0.66, 1.34}, {-0.59, 1.38}, {-0.52, 1.38}, {-0.45, 1.34}, {-0.42, 1.24}, {-0.45, 1.12},
           {-0.86, 0.5}},
          gRubberData.thickness1);
}

void QM_Cursor_Arc(API_RubberLineInfo const* info)
{
    if (!info)
        return;
    const double s = QM_Window::GetScale();
    API_RubberArcType arc;
    std::memset(&arc, 0, sizeof arc);
    arc.origC = Flat(info->actCoord.x + 1.1 * s, info->actCoord.y + 0.3875 * s);
    arc.r = 0.5125 * s;
    arc.begAng = 0.22131473;
    arc.endAng = 2.92027792;
    arc.lineThick = gRubberData.thickness1;
    ACAPI_Interface_DrawRubberArc(&arc);
}
