#include "HollowfenCore/CoreML/HalfPixelBuffer.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace hollowfen {
namespace {

constexpr std::size_t rowAlignment = 64;

}  // namespace

std::optional<HalfPixelBuffer> HalfPixelBuffer::forShape(const std::vector<std::int64_t>& shape) {
    if (shape.empty()) return std::nullopt;
    std::int64_t height = 1;
    for (std::size_t i = 0; i + 1 < shape.size(); ++i) {
        if (shape[i] < 1 || height > std::numeric_limits<std::int32_t>::max() / shape[i]) return std::nullopt;
        height *= shape[i];
    }
    std::int64_t width = shape.back();
    if (width < 1 || width > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    try {
        return HalfPixelBuffer(width, height);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

HalfPixelBuffer::HalfPixelBuffer(std::int64_t width, std::int64_t height) : width_(width), height_(height) {
    std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(std::uint16_t);
    bytes = (bytes + rowAlignment - 1) / rowAlignment * rowAlignment;
    void* memory = std::aligned_alloc(rowAlignment, bytes);
    if (memory == nullptr) throw std::bad_alloc();
    std::memset(memory, 0, bytes);
    storage_ = std::shared_ptr<std::uint16_t>(static_cast<std::uint16_t*>(memory), std::free);
}

}  // namespace hollowfen
