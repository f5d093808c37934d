#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace hollowfen {

// A one-component half-float image: `height` rows of `width` values with no
// padding between rows, so an array over it is dense. It stands where the
// design puts a pixel buffer behind half-precision model inputs.
class HalfPixelBuffer {
public:
    // Width = the last dimension, height = the product of the others;
    // nothing for an empty shape or one with a dimension below 1.
    static std::optional<HalfPixelBuffer> forShape(const std::vector<std::int64_t>& shape);

    std::int64_t width() const { return width_; }
    std::int64_t height() const { return height_; }
    std::uint16_t* baseAddress() const { return storage_.get(); }
    // Keeps the pixels alive for as long as any holder of it lives.
    const std::shared_ptr<std::uint16_t>& storage() const { return storage_; }

private:
    HalfPixelBuffer(std::int64_t width, std::int64_t height);

    std::int64_t width_;
    std::int64_t height_;
    std::shared_ptr<std::uint16_t> storage_;
};

}  // namespace hollowfen
