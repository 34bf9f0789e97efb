// The host's image layer: picture data decoded into an image that the drawing layer shows.
#pragma once
#include "GS/GSTypes.h"

#include <memory>

namespace GX {

enum class ImageFileType { Unknown, BMP, PNG, HostPicture };

class NativeImage;

class Image {
public:
    // Decodes the data (a copy is kept); with Unknown the type is found from the content.
    Image(const char* data, Int32 nBytes, ImageFileType type = ImageFileType::Unknown);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool IsValid() const;
    UInt32 GetWidth() const;
    UInt32 GetHeight() const;
    // The image as the drawing layer takes it, at the given scale of device pixels.
    NativeImage ToNativeImage(double scale) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class NativeImage {
public:
    NativeImage() = default;
    bool IsValid() const { return width_ > 0 && height_ > 0; }
    UInt32 GetWidth() const { return width_; }
    UInt32 GetHeight() const { return height_; }
    double GetScale() const { return scale_; }
    // The picture data it was made from.
    const char* Data() const { return data_.get(); }
    Int32 DataSize() const { return size_; }

private:
    friend class Image;
    UInt32 width_ = 0, height_ = 0;
    double scale_ = 1.0;
    std::shared_ptr<const char> data_;
    Int32 size_ = 0;
};

}  // namespace GX
