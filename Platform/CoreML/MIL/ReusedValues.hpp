#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/CoreML/MIL/Tensor.hpp"

namespace platform::coreml {

// A value computed in a prediction, by the slot it was computed into.
using SlotValue = std::pair<int, TensorPtr>;
using SlotValues = std::vector<SlotValue>;

// The values a program computed from one input alone (and its constants) in
// the last prediction, by input. A decoder is given the same encoder output
// on every step of a window; when the next prediction passes that input bit
// for bit again, what was computed from it is taken from here instead of
// being computed anew. Safe to use from several predictions at once.
class ReusedValues {
public:
    explicit ReusedValues(std::size_t inputs) : remembered_(inputs) {}

    // The values kept for the `index`th input when `input` holds exactly the
    // values they were computed from; nothing otherwise.
    std::optional<SlotValues> find(std::size_t index, const Tensor& input) const;
    void remember(std::size_t index, TensorPtr input, SlotValues values);

private:
    struct Remembered {
        TensorPtr input;
        SlotValues values;
    };

    mutable std::mutex lock_;
    std::vector<Remembered> remembered_;
};

// Same element type, shape and bits (NaNs of the same pattern are equal,
// zeros of the two signs are not).
bool identicalTensors(const Tensor& a, const Tensor& b);

}  // namespace platform::coreml
