#include "TidewaterAudio/Shared/ANEMemoryUtils.hpp"

#include <cstdlib>
#include <cstring>

#include "Platform/CoreML/Float16.hpp"

namespace tidewater::ANEMemoryUtils {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

const char* describe(ANEMemoryError::Kind kind) {
    switch (kind) {
    case ANEMemoryError::Kind::allocationFailed: return "allocationFailed";
    case ANEMemoryError::Kind::invalidShape: return "invalidShape";
    case ANEMemoryError::Kind::unsupportedDataType: return "unsupportedDataType";
    }
    return "";
}

std::int64_t extent(const std::vector<std::int64_t>& shape, const std::vector<std::int64_t>& strides) {
    return shape.empty() ? 0 : strides[0] * shape[0];
}

}  // namespace

ANEMemoryError::ANEMemoryError(Kind kind) : platform::Error(describe(kind)), kind_(kind) {}

std::size_t getElementSize(MLMultiArrayDataType dataType) {
    switch (dataType) {
    case MLMultiArrayDataType::float16: return 2;
    case MLMultiArrayDataType::float64: return 8;
    default: return 4;
    }
}

std::vector<std::int64_t> calculateOptimalStrides(const std::vector<std::int64_t>& shape) {
    if (shape.empty()) return {};
    std::vector<std::int64_t> strides(shape.size(), 1);
    std::int64_t row = shape.back();
    if (row % aneTileSize != 0) row = (row / aneTileSize + 1) * aneTileSize;
    std::int64_t running = row;
    for (std::size_t i = shape.size() - 1; i-- > 0;) {
        strides[i] = running;
        running *= shape[i];
    }
    return strides;
}

std::size_t allocationSize(const std::vector<std::int64_t>& shape, MLMultiArrayDataType dataType) {
    const auto bytes = static_cast<std::size_t>(extent(shape, calculateOptimalStrides(shape))) * getElementSize(dataType);
    if (bytes == 0) return aneAlignment;
    return (bytes + aneAlignment - 1) / aneAlignment * aneAlignment;
}

MLMultiArray createAlignedArray(const std::vector<std::int64_t>& shape, MLMultiArrayDataType dataType, bool zeroClear) {
    for (auto dimension : shape)
        if (dimension < 0) throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
    const std::size_t size = allocationSize(shape, dataType);
    void* storage = std::aligned_alloc(aneAlignment, size);
    if (storage == nullptr) throw ANEMemoryError(ANEMemoryError::Kind::allocationFailed);
    if (zeroClear) std::memset(storage, 0, size);
    try {
        return MLMultiArray(storage, shape, dataType, calculateOptimalStrides(shape), [](void* p) { std::free(p); });
    } catch (...) {
        std::free(storage);
        throw;
    }
}

void strideAwareCopy(const MLMultiArray& source, MLMultiArray& destination) {
    const auto& shape = source.shape();
    if (shape.empty()) return;
    const auto& from = source.strides();
    const auto& to = destination.strides();
    const std::size_t element = getElementSize(source.dataType());
    const auto* sourceBytes = static_cast<const unsigned char*>(source.dataPointer());
    auto* destinationBytes = static_cast<unsigned char*>(destination.dataPointer());
    if (from == to) {
        std::memcpy(destinationBytes, sourceBytes, static_cast<std::size_t>(extent(shape, from)) * element);
        return;
    }
    const std::size_t rank = shape.size();
    const std::size_t rowBytes = static_cast<std::size_t>(shape.back()) * element;
    std::vector<std::int64_t> index(rank - 1, 0);
    for (auto dimension : shape)
        if (dimension == 0) return;
    while (true) {
        std::int64_t sourceOffset = 0;
        std::int64_t destinationOffset = 0;
        for (std::size_t d = 0; d + 1 < rank; ++d) {
            sourceOffset += index[d] * from[d];
            destinationOffset += index[d] * to[d];
        }
        std::memcpy(destinationBytes + destinationOffset * static_cast<std::int64_t>(element),
                    sourceBytes + sourceOffset * static_cast<std::int64_t>(element), rowBytes);
        std::size_t d = rank - 1;
        while (d > 0) {
            --d;
            if (++index[d] < shape[d]) break;
            index[d] = 0;
            if (d == 0) return;
        }
        if (rank == 1) return;
    }
}

MLMultiArray createZeroCopyView(const MLMultiArray& source, std::int64_t offset, const std::vector<std::int64_t>& shape,
                                const std::optional<std::vector<std::int64_t>>& strides) {
    const auto viewStrides = strides ? *strides : calculateOptimalStrides(shape);
    const std::size_t element = getElementSize(source.dataType());
    const std::int64_t viewExtent = extent(shape, viewStrides);
    const std::int64_t sourceExtent = extent(source.shape(), source.strides());
    if (offset < 0 || (offset + viewExtent) * static_cast<std::int64_t>(element) >
                          sourceExtent * static_cast<std::int64_t>(element))
        throw ANEMemoryError(ANEMemoryError::Kind::invalidShape);
    auto* start = static_cast<unsigned char*>(source.dataPointer()) + offset * static_cast<std::int64_t>(element);
    return MLMultiArray(start, shape, source.dataType(), viewStrides);
}

MLMultiArray convertToFloat16(const MLMultiArray& source) {
    if (source.dataType() != MLMultiArrayDataType::float32)
        throw ANEMemoryError(ANEMemoryError::Kind::unsupportedDataType);
    MLMultiArray result = createAlignedArray(source.shape(), MLMultiArrayDataType::float16, false);
    platform::coreml::floatToHalf(static_cast<const float*>(source.dataPointer()),
                                  static_cast<std::uint16_t*>(result.dataPointer()),
                                  static_cast<std::size_t>(source.count()));
    return result;
}

}  // namespace tidewater::ANEMemoryUtils
