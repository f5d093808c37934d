#include "Platform/Vision/CGImage.hpp"

#include <utility>

#include <leptonica/allheaders.h>

namespace platform::vision {

CGImage::CGImage(Pix* pix) : pix_(pix) {}

CGImage::~CGImage() {
    if (pix_ != nullptr) pixDestroy(&pix_);
}

CGImage::CGImage(CGImage&& other) noexcept : pix_(std::exchange(other.pix_, nullptr)) {}

CGImage& CGImage::operator=(CGImage&& other) noexcept {
    if (this != &other) {
        if (pix_ != nullptr) pixDestroy(&pix_);
        pix_ = std::exchange(other.pix_, nullptr);
    }
    return *this;
}

int CGImage::width() const { return static_cast<int>(pixGetWidth(pix_)); }
int CGImage::height() const { return static_cast<int>(pixGetHeight(pix_)); }

std::vector<std::uint8_t> CGImage::luminance() const {
    std::vector<std::uint8_t> out;
    Pix* gray = pixConvertRGBToLuminance(pix_);
    if (gray == nullptr) return out;
    const int w = width();
    const int h = height();
    out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    const l_int32 wordsPerLine = pixGetWpl(gray);
    l_uint32* data = pixGetData(gray);
    for (int y = 0; y < h; ++y) {
        l_uint32* line = data + static_cast<ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < w; ++x) out.push_back(static_cast<std::uint8_t>(GET_DATA_BYTE(line, x)));
    }
    pixDestroy(&gray);
    return out;
}

}  // namespace platform::vision
