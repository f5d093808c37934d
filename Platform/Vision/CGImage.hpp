#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct Pix;

namespace platform::vision {

// A decoded bitmap in 32-bit RGBA, the form the recognisers read.
class CGImage {
public:
    explicit CGImage(Pix* pix);  // takes ownership
    ~CGImage();
    CGImage(CGImage&&) noexcept;
    CGImage& operator=(CGImage&&) noexcept;

    int width() const;
    int height() const;
    // One byte of luminance per pixel, rows packed.
    std::vector<std::uint8_t> luminance() const;
    Pix* pix() const { return pix_; }

private:
    Pix* pix_ = nullptr;
};

}  // namespace platform::vision
