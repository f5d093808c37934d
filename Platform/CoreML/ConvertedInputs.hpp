#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CoreML/MIL/Tensor.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace platform::coreml {

// The last tensor converted from each of a model's inputs that it keeps
// results for (ReusedValues), with the array bytes it came from. A decoder
// is given the same half-precision encoder output on every step of a
// window: while the bytes stay the same, the same tensor is handed on, so
// it is neither converted again nor compared again as floats. Safe to use
// from several predictions at once.
class ConvertedInputs {
public:
    // The tensor of `array` as an input of `type`, converted only when the
    // array's bytes differ from the last ones given for `name`.
    TensorPtr tensorFor(const std::string& name, const MLMultiArray& array, ElementType type);

private:
    struct Converted {
        MLMultiArrayDataType dataType;
        std::vector<std::int64_t> shape;
        // In kept tensor memory: a decoder's caches change on every step, and
        // fresh memory for their copies would be faulted in every time.
        TensorStorage<std::byte> bytes;
        TensorPtr tensor;
    };

    std::mutex lock_;
    std::map<std::string, std::shared_ptr<const Converted>> last_;
};

}  // namespace platform::coreml
