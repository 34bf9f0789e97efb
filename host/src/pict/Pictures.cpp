// The host's picture converters: plain ('CPIC') and by MIME type ('CMPI').
#include "API/Pictures.h"

#include "API/HostErrors.h"
#include "GS/GSMemory.h"
#include "Session.h"
#include "pict/Codecs.h"

#include <cstring>
#include <string>

namespace {

using kvhost::pict::Raster;

enum class Kind { Unknown, Bmp, Png, Host, Gif, Tiff, Jpeg };

Kind FromMime(const std::string& m)
{
    if (m == "image/x-bmp" || m == "vnd/BMP")
        return Kind::Bmp;
    if (m == "image/png")
        return Kind::Png;
    if (m == "image/pict" || m == "vnd/PICH")
        return Kind::Host;
    if (m == "image/gif" || m == "vnd/GIF")
        return Kind::Gif;
    if (m == "image/tiff" || m == "vnd/TIFF")
        return Kind::Tiff;
    if (m == "image/jpeg" || m == "vnd/JPG")
        return Kind::Jpeg;
    return Kind::Unknown;
}

Kind FromFormat(API_PictureFormat f)
{
    switch (f) {
    case APIPictForm_Default:
    case APIPictForm_PICT: return Kind::Host;
    case APIPictForm_Bitmap: return Kind::Bmp;
    case APIPictForm_GIF: return Kind::Gif;
    case APIPictForm_TIFF: return Kind::Tiff;
    case APIPictForm_JPEG: return Kind::Jpeg;
    default: return Kind::Unknown;
    }
}

// A text field of fixed length: up to its first zero byte.
std::string Field(const char (&s)[API_MimeTypeLen]) { return std::string(s, strnlen(s, API_MimeTypeLen)); }

GSErrCode Convert(Kind from, const UInt8* data, std::size_t size, Kind to, GSHandle* result)
{
    *result = nullptr;
    if (from == Kind::Unknown || to == Kind::Unknown)
        return APIERR_BADPARS;
    std::vector<UInt8> bytes;
    if (from == to) {
        bytes.assign(data, data + size);  // passed through
    } else {
        Raster raster;
        // This host has no JPEG decoder: data declared JPEG (a picture file named ".jpg") is
        // read by its content when that is a format the host decodes.
        if (from == Kind::Jpeg) {
            switch (kvhost::pict::Sniff(data, size)) {
            case kvhost::pict::Codec::Bmp: from = Kind::Bmp; break;
            case kvhost::pict::Codec::Png: from = Kind::Png; break;
            case kvhost::pict::Codec::Unknown: break;
            }
        }
        switch (from) {
        case Kind::Bmp:
            if (!kvhost::pict::DecodeBmp(data, size, raster))
                return APIERR_GENERAL;
            break;
        case Kind::Png:
        case Kind::Host:  // the host's own pictures hold PNG data
            if (!kvhost::pict::DecodePng(data, size, raster))
                return APIERR_GENERAL;
            break;
        case Kind::Gif:
        case Kind::Tiff:
        case Kind::Jpeg:
        case Kind::Unknown:
            return APIERR_NOTSUPPORTED;
        }
        bool encoded = false;
        switch (to) {
        case Kind::Bmp: encoded = kvhost::pict::EncodeBmp(raster, bytes); break;
        case Kind::Png:
        case Kind::Host: encoded = kvhost::pict::EncodePng(raster, bytes); break;
        case Kind::Gif:
        case Kind::Tiff:
        case Kind::Jpeg:
        case Kind::Unknown: return APIERR_NOTSUPPORTED;
        }
        if (!encoded)
            return APIERR_GENERAL;
    }
    if (BMPtrToHandle(reinterpret_cast<const char*>(bytes.data()), result, GSSize(bytes.size())) != NoError)
        return APIERR_MEMFULL;
    return NoError;
}

}  // namespace

GSErrCode ACAPI_Goodies_ConvertPicture(const API_PictureHandle* source, API_PictureHandle* target)
{
    kvhost::Record("ACAPI_Goodies_ConvertPicture");
    if (auto f = kvhost::InjectedFailure("ACAPI_Goodies_ConvertPicture"))
        return *f;
    if (!source || !target || !source->pictHdl || !*source->pictHdl)
        return APIERR_BADPARS;
    target->pictHdl = nullptr;
    const auto* data = reinterpret_cast<const UInt8*>(*source->pictHdl);
    return Convert(FromFormat(source->storageFormat), data, std::size_t(BMGetHandleSize(source->pictHdl)),
                   FromFormat(target->storageFormat), &target->pictHdl);
}

GSErrCode ACAPI_Goodies_ConvertMimePicture(API_MimePicture* request)
{
    kvhost::Record("ACAPI_Goodies_ConvertMimePicture");
    if (auto f = kvhost::InjectedFailure("ACAPI_Goodies_ConvertMimePicture"))
        return *f;
    if (!request || !request->sourceHandle || !*request->sourceHandle)
        return APIERR_BADPARS;
    request->targetHandle = nullptr;
    const auto* data = reinterpret_cast<const UInt8*>(*request->sourceHandle);
    std::size_t size = std::size_t(BMGetHandleSize(request->sourceHandle));
    std::string sourceType = Field(request->sourceMimeType);
    if (request->mimeInData) {
        // The data starts with its zero-terminated MIME type; without the zero it is refused.
        const void* zero = std::memchr(data, 0, size < API_MimeTypeLen ? size : API_MimeTypeLen);
        if (!zero)
            return APIERR_BADPARS;
        const std::size_t prefix = std::size_t(static_cast<const UInt8*>(zero) - data) + 1;
        if (sourceType.empty())
            sourceType.assign(reinterpret_cast<const char*>(data), prefix - 1);
        data += prefix;
        size -= prefix;
    }
    return Convert(FromMime(sourceType), data, size, FromMime(Field(request->targetMimeType)), &request->targetHandle);
}
