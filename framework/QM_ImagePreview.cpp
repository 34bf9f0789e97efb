// Pictures drawn into dialog items: user items, list-box cells, list-view entries and item images.
#include "QM_Image.h"

#include "DG/DGDrawing.h"
#include "DG/DGItemPicture.h"
#include "GS/GSMemory.h"
#include "GX/GXImage.h"
#include "API/HostErrors.h"
#include "API/LibPart.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void* DrawContextOf(void const* update, QM_Dialog_ItemType kind)
{
    switch (kind) {
    case QM_Dialog_UserItem: return static_cast<DGUserUpdateData const*>(update)->drawContext;
    case QM_Dialog_ListBox: return static_cast<DGListUpdateData const*>(update)->drawContext;
    case QM_Dialog_ListView: return static_cast<DGListViewUpdateData const*>(update)->drawContext;
    }
    return nullptr;
}

std::unique_ptr<NewDisplay::NativeContext> ContextFor(NewDisplay::UpdateData const& data, QM_Dialog_ItemType kind)
{
    switch (kind) {
    case QM_Dialog_UserItem: return std::make_unique<NewDisplay::UserItemUpdateNativeContext>(data);
    case QM_Dialog_ListBox: return std::make_unique<NewDisplay::ListBoxUpdateEventContext>(data);
    case QM_Dialog_ListView: return std::make_unique<NewDisplay::ListViewUpdateEventContext>(data);
    }
    return nullptr;
}

// The file of a library part, or an empty location.
QM_Location LibPartLocation(QM_Long index)
{
    QM_Location result;
    API_LibPart part;
    std::memset(&part, 0, sizeof part);
    part.index = Int32(index);
    if (ACAPI_LibPart_Get(&part) == NoError && part.location)
        result.Set(*part.location);
    delete part.location;
    return result;
}

}  // namespace

bool QM_Image::DlgPreview(void const* update, QM_Rect& rect, API_PictureHandle& picture, QM_Dialog_ItemType kind)
{
    if (!update || !picture.pictHdl || !*picture.pictHdl)
        return true;
    void* drawContext = DrawContextOf(update, kind);
    if (!drawContext)
        return true;
    const float width = float(std::abs(int(rect.right) - int(rect.left)));
    const float height = float(std::abs(int(rect.top) - int(rect.bottom)));
    NewDisplay::UpdateData data(drawContext, 1.0);
    if constexpr (kv::kWindowsVariant) {
        // The operating system stretches a device-independent bitmap onto the rectangle,
        // one pixel more each way.
        GSHandle bmp = nullptr;
        if (picture.storageFormat == APIPictForm_Bitmap) {
            if (BMHandleToHandle(picture.pictHdl, &bmp) != NoError)
                return false;
        } else if (!ToBMP(picture.storageFormat, picture.pictHdl, bmp)) {
            return false;
        }
        GX::Image image(*bmp, BMGetHandleSize(bmp), GX::ImageFileType::BMP);
        bool drawn = false;
        if (image.IsValid()) {
            auto context = ContextFor(data, kind);
            context->DrawPicture(*bmp, BMGetHandleSize(bmp), rect.left, rect.top, rect.left + width + 1,
                                 rect.top + height + 1);
            drawn = true;
        }
        BMKillHandle(&bmp);
        return drawn;
    } else {
        GX::Image image(*picture.pictHdl, BMGetHandleSize(picture.pictHdl), GX::ImageFileType::Unknown);
        const GX::NativeImage native = image.ToNativeImage(1.0);
        if (!native.IsValid())
            return false;
        auto context = ContextFor(data, kind);
        context->DrawPicture(native.Data(), native.DataSize(), rect.left, rect.top, rect.left + width,
                             rect.top + height);
        return true;
    }
}

bool QM_Image::DlgPreview(DGUserUpdateData* update, API_PictureHandle& picture, QM_Rect* rect)
{
    if (!update)
        return true;
    QM_Rect r;
    if (rect) {
        r.top = short(rect->top + update->top);
        r.left = short(rect->left + update->left);
        r.bottom = short(rect->bottom + update->top);
        r.right = short(rect->right + update->left);
    } else {
        r.top = update->top;
        r.left = update->left;
        r.bottom = short(update->bottom - 1);
        r.right = short(update->right - 1);
    }
    return DlgPreview(update, r, picture, QM_Dialog_UserItem);
}

bool QM_Image::DlgPreview(DGUserUpdateData* update, QM_Long const& index, bool fromFile)
{
    if (index < 1 || !update || !update->drawContext)
        return false;
    API_PictureHandle picture{APIPictForm_Default, nullptr};
    bool read = false;
    if (fromFile) {
        const QM_Location file = LibPartLocation(index);
        read = file.path.length > 0 && ReadFromFile(file, picture, false);
    } else {
        read = ReadFromLibPart(index, picture);
    }
    if (!read) {
        BMKillHandle(&picture.pictHdl);
        return false;
    }
    DlgPreview(update, picture, nullptr);
    BMKillHandle(&picture.pictHdl);
    return true;
}

void QM_Image::DlgPreview(DGListViewUpdateData* update, API_PictureHandle& picture)
{
    if (!update)
        return;
    QM_Rect r;
    r.right = update->width;
    r.bottom = update->height;
    DlgPreview(update, r, picture, QM_Dialog_ListView);
}

void QM_Image::DlgPreview(short dialID, short item, API_PictureHandle& picture)
{
    DGFreeItemPicture(dialID, item);
    if (picture.pictHdl)
        DGSetItemPicture(dialID, item, picture.pictHdl);
}
