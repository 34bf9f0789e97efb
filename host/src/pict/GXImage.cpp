// The host's image layer over the picture codecs.
#include "GX/GXImage.h"

#include "pict/Codecs.h"

#include <cstring>

namespace GX {

struct Image::Impl {
    kvhost::pict::Raster raster;
    bool valid = false;
    std::shared_ptr<char> data;
    Int32 size = 0;
};

Image::Image(const char* data, Int32 nBytes, ImageFileType type) : impl_(std::make_unique<Impl>())
{
    if (!data || nBytes <= 0)
        return;
    const auto* bytes = reinterpret_cast<const UInt8*>(data);
    const std::size_t n = std::size_t(nBytes);
    switch (type) {
    case ImageFileType::Unknown: impl_->valid = kvhost::pict::Decode(bytes, n, impl_->raster); break;
    case ImageFileType::BMP: impl_->valid = kvhost::pict::DecodeBmp(bytes, n, impl_->raster); break;
    case ImageFileType::PNG:
    case ImageFileType::HostPicture: impl_->valid = kvhost::pict::DecodePng(bytes, n, impl_->raster); break;
    }
    if (impl_->valid) {
        impl_->data = std::shared_ptr<char>(new char[n], std::default_delete<char[]>());
        std::memcpy(impl_->data.get(), data, n);
        impl_->size = nBytes;
    }
}

Image::~Image() = default;

bool Image::IsValid() const { return impl_->valid; }
UInt32 Image::GetWidth() const { return impl_->valid ? impl_->raster.width : 0; }
UInt32 Image::GetHeight() const { return impl_->valid ? impl_->raster.height : 0; }

NativeImage Image::ToNativeImage(double scale) const
{
    NativeImage n;
    if (!impl_->valid || !(scale > 0))
        return n;
    n.width_ = impl_->raster.width;
    n.height_ = impl_->raster.height;
    n.scale_ = scale;
    n.data_ = impl_->data;
    n.size_ = impl_->size;
    return n;
}

}  // namespace GX
