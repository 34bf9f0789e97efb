// QM_Dialog_Draw: the four drawing primitives in an item's pixels, through whichever of
// the host's three drawing contexts the item needs.
#include "QM_Dialogs.h"

#include <vector>

namespace {

NewDisplay::Color ToDisplay(QM_Color const& c)
{
    NewDisplay::Color d;
    d.red = UInt8(c.red & 0xFF);
    d.green = UInt8(c.green & 0xFF);
    d.blue = UInt8(c.blue & 0xFF);
    d.alpha = 255;
    return d;
}

short Extent(short size) { return short(size > 0 ? size - 1 : 0); }

}  // namespace

QM_Dialog_Draw::QM_Dialog_Draw() : fontName("Times new roman") {}

QM_Dialog_Draw::QM_Dialog_Draw(DGUserUpdateData* data) : QM_Dialog_Draw()
{
    update = data;
    kind = 0;
    if (data) {
        frame.bottom = Extent(short(data->bottom - data->top));
        frame.right = Extent(short(data->right - data->left));
        Bind(data->drawContext);
    }
}

QM_Dialog_Draw::QM_Dialog_Draw(DGListUpdateData* data) : QM_Dialog_Draw()
{
    update = data;
    kind = 1;
    if (data) {
        frame.bottom = Extent(data->height);
        frame.right = Extent(data->width);
        Bind(data->drawContext);
    }
}

QM_Dialog_Draw::QM_Dialog_Draw(DGListViewUpdateData* data) : QM_Dialog_Draw()
{
    update = data;
    kind = 2;
    if (data) {
        frame.bottom = Extent(data->height);
        frame.right = Extent(data->width);
        Bind(data->drawContext);
    }
}

QM_Dialog_Draw::~QM_Dialog_Draw() = default;

void QM_Dialog_Draw::Bind(void* drawContext)
{
    if (!drawContext)
        return;
    ownData_ = std::make_unique<NewDisplay::UpdateData>(drawContext, 1.0);
    drawingData = ownData_.get();
}

std::unique_ptr<NewDisplay::NativeContext> QM_Dialog_Draw::MakeContext() const
{
    if (!drawingData)
        return nullptr;
    if (kind == 0)
        return std::make_unique<NewDisplay::UserItemUpdateNativeContext>(*drawingData);
    if (kind == 1)
        return std::make_unique<NewDisplay::ListBoxUpdateEventContext>(*drawingData);
    return std::make_unique<NewDisplay::ListViewUpdateEventContext>(*drawingData);
}

void QM_Dialog_Draw::FillRect(QM_Rect const& rect, QM_Color const& fore, QM_Color const& back,
                              unsigned char* pattern)
{
    auto context = MakeContext();
    if (context)
        FillRectPriv(*context, rect, fore, back, pattern);
}

void QM_Dialog_Draw::FillRectPriv(NewDisplay::NativeContext& context, QM_Rect const& rect, QM_Color const& fore,
                                  QM_Color const& back, unsigned char* pattern)
{
    const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (!pattern) {
        context.SetForeColor(ToDisplay(fore));
        context.SetSolidFill();
        context.FillRect(l, t, r, b);
        return;
    }
    context.SetBackColor(ToDisplay(back));
    context.SetForeColor(ToDisplay(fore));
    context.SetFillPattern(pattern);
    context.FillPolygon({{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
}

void QM_Dialog_Draw::Rect(short const& left, short const& top, short const& right, short const& bottom,
                          QM_Color const& colour, short const& width)
{
    auto context = MakeContext();
    if (!context)
        return;
    context->SetForeColor(ToDisplay(colour));
    context->SetLineWidth(float(width));
    context->FrameRect(float(left), float(top), float(right), float(bottom));
}

void QM_Dialog_Draw::Line(short const& x1, short const& y1, short const& x2, short const& y2,
                          QM_Color const& colour, short const& width)
{
    auto context = MakeContext();
    if (!context)
        return;
    const NewDisplay::Point before = context->GetCurrentPosition();
    context->SetForeColor(ToDisplay(colour));
    context->SetLineWidth(float(width));
    context->MoveTo(float(x1), float(y1));
    context->LineTo(float(x2), float(y2));
    context->MoveTo(before.x, before.y);
}

void QM_Dialog_Draw::Arc(short const& cx, short const& cy, double const& radius, double const& beginAngle,
                         double const& endAngle, QM_Color const& colour, short const& width)
{
    auto context = MakeContext();
    if (!context)
        return;
    NewDisplay::Arc arc;
    arc.center = NewDisplay::Point{float(cx), float(cy)};
    arc.radius = float(radius);
    arc.beginAngle = float(beginAngle);
    arc.sweep = float(endAngle - beginAngle);
    context->SetForeColor(ToDisplay(colour));
    context->SetLineWidth(float(width));
    context->DrawArc(arc);
}
