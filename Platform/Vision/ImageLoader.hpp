#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Vision/CGImage.hpp"

struct Pix;

namespace platform::vision {

// An image file decoded in its own pixel depth: PNG, JPEG, TIFF, GIF, WebP
// and BMP through Leptonica, HEIC, HEIF and AVIF through libheif.
class DecodedImage {
public:
    explicit DecodedImage(Pix* pix);  // takes ownership
    ~DecodedImage();
    DecodedImage(DecodedImage&&) noexcept;
    DecodedImage& operator=(DecodedImage&&) noexcept;
    Pix* pix() const { return pix_; }

private:
    Pix* pix_ = nullptr;
};

// Nothing when the file is missing, unreadable or not a decodable image.
std::optional<DecodedImage> loadImage(const std::filesystem::path& path);
// The RGBA bitmap for the recognisers; nothing when the conversion fails.
std::optional<CGImage> makeCGImage(const DecodedImage& image);

}  // namespace platform::vision
