// QM_Image: image formats, content sniffing, MIME types, the host's picture conversions,
// image files, library-part pictures and picture previews in dialog items.
#pragma once
#include "API/Pictures.h"
#include "DG/DG.h"
#include "QM_BuildVariant.h"
#include "QM_DialogItem.h"
#include "QM_File.h"
#include "QM_String.h"

// The framework's own numbering, which extends the host's formats 1 to 5.
enum QM_Image_Format : int {
    QM_Image_Unknown = 0,
    QM_Image_BMP = 1,
    QM_Image_GIF = 2,
    QM_Image_TIFF = 3,
    QM_Image_JPEG = 4,
    QM_Image_PICT = 5,
    QM_Image_SGI = 6,
    QM_Image_Photoshop = 7,
    QM_Image_PNG = 8,
    QM_Image_MacPaint = 9,
    QM_Image_Targa = 10,
    QM_Image_QuickTime = 11,
    QM_Image_MPO = 12,
};

class QM_Image {
public:
    // Room the MIME string outputs need, terminator included.
    static constexpr int kMimeStrLen = 32;
    // Bytes in front of the picture data of a PICT file.
    static constexpr QM_ULong kPictHeaderBytes = 512;

    static void PictFormatToStrDef(API_PictureFormat format, char* out);
    static void PictFormatToStrDefOldForm(API_PictureFormat format, char* out);
    static void ImageFormatToStrDef(QM_Image_Format format, API_MimePicture& mime, bool source);
    static QM_Image_Format ExtensionToImageFormat(QM_String const& extension);
    static QM_Image_Format GetFormat(QM_Location const& location, GSConstHandle data);

    [[nodiscard]] static bool AddMIME(API_PictureHandle& picture);
    [[nodiscard]] static bool AddMIMEOld(API_PictureHandle& picture);
    static void SetMIME(API_MimePicture& mime, GSHandle data, API_PictureFormat source, API_PictureFormat target,
                        bool flag);
    static void SetMIME(API_MimePicture& mime, GSHandle data, QM_Image_Format source, QM_Image_Format target,
                        bool flag);

    [[nodiscard]] static bool ToBMP(API_PictureFormat format, GSHandle data, GSHandle& out);
    [[nodiscard]] static bool ToPICT(API_PictureFormat format, GSHandle data, GSHandle& out);
    [[nodiscard]] static bool Convert(API_PictureHandle& source, API_PictureHandle& target);
    [[nodiscard]] static bool Convert(QM_Image_Format source, GSHandle data, QM_Image_Format target, GSHandle& out);

    [[nodiscard]] static bool WriteToFile(QM_Location const& location, GSConstHandle data, bool pictHeader);
    [[nodiscard]] static bool ReadFromFile(QM_Location const& location, API_PictureHandle& picture, bool toPICT);
    [[nodiscard]] static bool ReadFromLibPart(QM_Long index, API_PictureHandle& picture);

    // `update` is the item's update record: DGUserUpdateData, DGListUpdateData or
    // DGListViewUpdateData as `kind` says.
    static bool DlgPreview(void const* update, QM_Rect& rect, API_PictureHandle& picture, QM_Dialog_ItemType kind);
    static bool DlgPreview(DGUserUpdateData* update, API_PictureHandle& picture, QM_Rect* rect);
    static bool DlgPreview(DGUserUpdateData* update, QM_Long const& index, bool fromFile);
    static void DlgPreview(DGListViewUpdateData* update, API_PictureHandle& picture);
    // macOS variant only: a list-view cell showing library part `index` (its preview picture,
    // or with `image` the picture file itself); false when nothing was drawn.
    static bool DlgPreview(DGListViewUpdateData* update, QM_Long const& index, bool image);
    static void DlgPreview(short dialID, short item, API_PictureHandle& picture);
};
