#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace susurrant {

// An image whose pixels are the raw bytes of 32-bit float samples, four per
// pixel, read as blue, green, red and premultiplied alpha.
struct WaveformImage {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bytesPerRow = 0;
    std::vector<std::uint8_t> pixels;

    // Nothing when the size is negative or too large, or fewer than
    // width × height samples are given.
    static std::optional<WaveformImage> fromSamples(const std::vector<float>& samples, double width, double height);
};

}  // namespace susurrant
