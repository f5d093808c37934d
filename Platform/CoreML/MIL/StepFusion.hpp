#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "Platform/CoreML/MIL/Program.hpp"

namespace platform::coreml {

// Joins, at load, chains of a function's steps that one kernel computes in
// fewer passes over memory than one pass per operation: a linear layer or a
// convolution and the gelu that alone reads it (linearGelu, convGelu), a sum
// and the layer norm over its last axis that reads it (addLayerNorm, which
// also gives the sum to its other readers), a sum of two products that
// nothing else reads (sumOfProducts). Only the function's own steps
// are joined, not those of nested blocks.
class StepFusion {
public:
    StepFusion(std::vector<ProgramStep>& steps, const std::vector<ProgramOutput>& outputs);

    void joinActivations();
    void joinSumsAndNorms();
    void joinProductSums();

private:
    // The steps reading each slot, by index; the step count stands for the
    // program's outputs.
    void findReaders();
    const std::vector<std::size_t>& readersOf(int slot) const;
    // The one step that reads the only result of `step`, or none.
    ProgramStep* onlyReader(const ProgramStep& step);
    // The step computing `slot`, or none (an input, a block's parameter).
    ProgramStep* producerOf(int slot);
    void removeJoined();

    std::vector<ProgramStep>& steps_;
    const std::vector<ProgramOutput>& outputs_;
    std::map<int, std::vector<std::size_t>> readers_;
    std::vector<bool> joined_;  // by step: merged into an earlier one
};

}  // namespace platform::coreml
