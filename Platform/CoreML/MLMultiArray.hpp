#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::coreml {

enum class MLMultiArrayDataType { float16, float32, float64, int32 };

std::size_t elementSize(MLMultiArrayDataType type);
const char* dataTypeName(MLMultiArrayDataType type);

// An n-dimensional array of numbers as models take and give them. Copies of
// an MLMultiArray share one storage, the way references to the same array do:
// writing through one is seen through all. Shapes and strides count elements,
// outermost dimension first.
class MLMultiArray {
public:
    // Dense, row-major, zero-filled storage aligned to 64 bytes.
    MLMultiArray(std::vector<std::int64_t> shape, MLMultiArrayDataType dataType);
    // Dense storage with every element set to `initialValue`.
    MLMultiArray(std::vector<std::int64_t> shape, MLMultiArrayDataType dataType, double initialValue);
    // Wraps storage the caller owns. With a deallocator the array calls it
    // once the last copy goes away; without one it is a non-owning view and
    // the caller keeps the storage alive while the array is used.
    MLMultiArray(void* dataPointer, std::vector<std::int64_t> shape, MLMultiArrayDataType dataType,
                 std::vector<std::int64_t> strides, std::function<void(void*)> deallocator = {});

    const std::vector<std::int64_t>& shape() const { return shape_; }
    const std::vector<std::int64_t>& strides() const { return strides_; }
    MLMultiArrayDataType dataType() const { return dataType_; }
    std::int64_t count() const;
    void* dataPointer() const { return data_; }
    // True when the elements lie row-major with no gaps.
    bool isContiguous() const;

    // Elements addressed by their position in row-major order, or by one
    // index per dimension; both honour the strides.
    double value(std::int64_t linearIndex) const;
    double value(const std::vector<std::int64_t>& indices) const;
    void setValue(std::int64_t linearIndex, double value);
    void setValue(const std::vector<std::int64_t>& indices, double value);

    // Row-major strides of a dense array of this shape.
    static std::vector<std::int64_t> denseStrides(const std::vector<std::int64_t>& shape);

private:
    std::int64_t offsetOf(std::int64_t linearIndex) const;
    std::int64_t offsetOf(const std::vector<std::int64_t>& indices) const;
    double read(std::int64_t elementOffset) const;
    void write(std::int64_t elementOffset, double value);

    std::shared_ptr<void> storage_;
    void* data_ = nullptr;
    std::vector<std::int64_t> shape_;
    std::vector<std::int64_t> strides_;
    MLMultiArrayDataType dataType_;
};

}  // namespace platform::coreml
