#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "Platform/CoreML/MIL/Program.hpp"

namespace platform::coreml {

// Joins, at load, chains of a function's steps that one kernel computes in
// fewer passes over memory than one pass per operation: a linear layer or a
// convolution and the gelu that alone reads it (linearGelu, convGelu), a sum
// and the layer norm over its last axis that reads it (addLayerNorm, which
// also gives the sum to its other readers), a sum of two products that
// nothing else reads (sumOfProducts), and, for a cache input read in half
// precision (HalfPrecisionCaches), the blend of this step's column into it
// and the attention reading the blend. Only the function's own steps
// are joined, not those of nested blocks.
class StepFusion {
public:
    StepFusion(std::vector<ProgramStep>& steps, const std::vector<ProgramOutput>& outputs);

    void joinActivations();
    void joinSumsAndNorms();
    void joinProductSums();
    // After joinProductSums: the fp16 inputs read only through reshapes and
    // slices, each chain ending in a blend old·kept + column·fresh over the
    // positions (the last axis) whose result only reshapes lead on to a
    // single-query attention as its turned keys or values. The attention
    // takes the blend's operands itself (key with key_kept, key_column,
    // key_fresh and key_shape, the shape it reads the key in; the same for
    // value) and the blend and the reshapes after it go, so no step copies
    // the cache. Those inputs are marked keptInHalves.
    void joinCacheBlends(std::vector<ProgramInput>& inputs);

private:
    // A blend of a cache input and the attention that reads it.
    struct CacheBlend {
        std::size_t blend = 0;
        std::vector<std::size_t> reshapes;  // from the blend to the attention
        std::size_t attention = 0;
        bool asKey = true;
        Binding old, kept, column, fresh;
        Shape shape;  // of the key or value the attention reads
    };

    // Every blend the input's chains of reshapes and slices end in, or none
    // when anything else reads them.
    std::optional<std::vector<CacheBlend>> cacheBlends(int input, const std::vector<ProgramInput>& inputs);
    std::optional<CacheBlend> blendOf(const ProgramStep& step, int old, const std::vector<ProgramInput>& inputs);
    bool findAttention(CacheBlend& blend);
    void joinCacheBlend(const CacheBlend& blend);
    // The declared shape of a value, when it has one with every dimension known.
    std::optional<Shape> staticShape(const Binding& binding, const std::vector<ProgramInput>& inputs);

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
