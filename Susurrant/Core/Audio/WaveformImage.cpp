#include "Susurrant/Core/Audio/WaveformImage.hpp"

#include <cstring>
#include <limits>

namespace susurrant {

std::optional<WaveformImage> WaveformImage::fromSamples(const std::vector<float>& samples, double width, double height) {
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (!(width >= 0 && height >= 0 && width * 4 <= limit && height <= limit)) return std::nullopt;
    auto columns = static_cast<std::int64_t>(width);
    auto rows = static_cast<std::int64_t>(height);
    auto pixelCount = columns * rows;
    if (static_cast<std::int64_t>(samples.size()) < pixelCount) return std::nullopt;
    WaveformImage image{columns, rows, columns * 4, std::vector<std::uint8_t>(static_cast<std::size_t>(pixelCount) * 4)};
    if (pixelCount > 0) std::memcpy(image.pixels.data(), samples.data(), image.pixels.size());
    return image;
}

}  // namespace susurrant
