#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Errors/Error.hpp"

namespace tidewater {

// Model arrays laid out for the accelerator: storage aligned to 64 bytes and
// rows padded to 16 elements, so inputs never need repacking.
namespace ANEMemoryUtils {

inline constexpr std::size_t aneAlignment = 64;
inline constexpr std::int64_t aneTileSize = 16;

class ANEMemoryError : public platform::Error {
public:
    enum class Kind { allocationFailed, invalidShape, unsupportedDataType };
    explicit ANEMemoryError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

std::size_t getElementSize(platform::coreml::MLMultiArrayDataType dataType);
std::vector<std::int64_t> calculateOptimalStrides(const std::vector<std::int64_t>& shape);
// Bytes the aligned allocator reserves for the shape.
std::size_t allocationSize(const std::vector<std::int64_t>& shape, platform::coreml::MLMultiArrayDataType dataType);
platform::coreml::MLMultiArray createAlignedArray(const std::vector<std::int64_t>& shape,
                                                  platform::coreml::MLMultiArrayDataType dataType, bool zeroClear);
// Same shape and type, innermost stride 1 in both arrays.
void strideAwareCopy(const platform::coreml::MLMultiArray& source, platform::coreml::MLMultiArray& destination);
// A view into the source's storage; the caller keeps the source alive.
platform::coreml::MLMultiArray createZeroCopyView(const platform::coreml::MLMultiArray& source, std::int64_t offset,
                                                  const std::vector<std::int64_t>& shape,
                                                  const std::optional<std::vector<std::int64_t>>& strides = {});
// Only for densely packed float32 arrays.
platform::coreml::MLMultiArray convertToFloat16(const platform::coreml::MLMultiArray& source);

}  // namespace ANEMemoryUtils
}  // namespace tidewater
