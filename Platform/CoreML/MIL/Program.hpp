#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreML/MIL/ParsedProgram.hpp"
#include "Platform/CoreML/MIL/ReusedValues.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

struct ProgramInput {
    std::string name;
    ValueType type;
    int slot = -1;
    bool keptInHalves = false;  // a state kept, or an input read, in half precision (HalfPrecisionCaches)
};

struct ProgramOutput {
    std::string name;
    ValueType type;
    Binding binding;
};

struct ProgramBlock;

struct ProgramStep {
    std::string type;
    std::string name;
    OpKernel kernel = nullptr;  // none for cond and while_loop, which run their blocks
    BoundArguments arguments;
    std::vector<int> outputSlots;
    std::vector<ValueType> outputTypes;
    std::vector<int> releasedAfter;  // slots nothing later reads
    std::vector<int> reusable;       // of those, the ones the step may overwrite
    std::vector<ProgramBlock> blocks;
    int stateSlot = -1;  // the state the step's first result is written to
    int readsStateInPlace = -1;  // read_state whose result is the state itself (nothing writes it meanwhile)
    int updatesStateInPlace = -1;  // slice_update of a state read in place, written into the state itself
    bool writesNothing = false;    // write_state of the value its state already holds
    // The input whose values alone (with constants) the step computes from,
    // by its place among the inputs that have such steps, or -1.
    int reuseGroup = -1;
    std::vector<int> keptForReuse;  // its results that steps of other inputs read
};

// A nested block: its parameters' slots are filled by the operation that
// runs it, its steps may read any value defined before the operation.
struct ProgramBlock {
    std::vector<int> parameterSlots;
    std::vector<ProgramStep> steps;
    std::vector<Binding> outputs;
};

// One function of a program, ready to run: constants resolved (weights read
// from their files, constant expressions evaluated), every other value given
// a slot that is freed right after its last reader. What a prediction
// computes from one input alone is kept for the next, which skips those steps
// when it is given the same values for that input (ReusedValues).
class Program {
public:
    // `halfCaches`: keep the fp16 states and read the fp16 cache inputs that
    // allow it in half precision (HalfPrecisionCaches).
    Program(const ParsedFunction& function, const std::filesystem::path& modelFolder, const std::string& modelName,
            bool halfCaches = false);

    const std::vector<ProgramInput>& inputs() const { return inputs_; }
    const std::vector<ProgramOutput>& outputs() const { return outputs_; }
    std::size_t stepCount() const { return steps_.size(); }
    // Whether a prediction keeps what it computed from this input alone for the next.
    bool reusesInput(const std::string& name) const;

    // Operations the program runs itself rather than through a kernel.
    static bool isControlFlow(std::string_view operation);

    // Inputs by name, already in their declared element types, and the
    // buffers of the state inputs, which the program reads and overwrites.
    // Safe to call from several threads at once with different states.
    std::map<std::string, TensorPtr> run(const std::map<std::string, TensorPtr>& inputs,
                                         const std::map<std::string, Tensor*>& states = {}) const;

private:
    class Builder;
    struct Execution;

    void runSteps(const std::vector<ProgramStep>& steps, Execution& execution) const;
    void runKernel(const ProgramStep& step, Execution& execution) const;
    void runCondition(const ProgramStep& step, Execution& execution) const;
    void runLoop(const ProgramStep& step, Execution& execution) const;
    void runBlock(const ProgramBlock& block, const std::vector<TensorPtr>& parameters, Execution& execution) const;

    std::string modelName_;
    std::vector<ProgramInput> inputs_;
    std::vector<ProgramOutput> outputs_;
    std::vector<ProgramStep> steps_;
    int slotCount_ = 0;
    std::vector<int> reuseInputs_;  // by reuse group: its place among the inputs
    std::unique_ptr<ReusedValues> reused_;
};

// How many of the step's arguments read `slot`.
int usesOf(const ProgramStep& step, int slot);

// Its result [..., L, Ev] is declared with L = 1: an attention of one query row.
bool answersOneQuery(const ProgramStep& step);

// Gives a computed value the declared element type and checks its shape
// against the declared one; fails with OpError on a mismatch.
void conformToDeclaredType(Tensor& value, const ValueType& declared);

}  // namespace platform::coreml
