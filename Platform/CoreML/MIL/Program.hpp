#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/CoreML/MIL/ParsedProgram.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

struct ProgramInput {
    std::string name;
    ValueType type;
    int slot = -1;
};

struct ProgramOutput {
    std::string name;
    ValueType type;
    Binding binding;
};

struct ProgramStep {
    std::string type;
    std::string name;
    OpKernel kernel = nullptr;
    BoundArguments arguments;
    std::vector<int> outputSlots;
    std::vector<ValueType> outputTypes;
    std::vector<int> releasedAfter;  // slots nothing later reads
    std::vector<int> reusable;       // of those, the ones the step may overwrite
};

// One function of a program, ready to run: constants resolved (weights read
// from their files, constant expressions evaluated), every other value given
// a slot that is freed right after its last reader.
class Program {
public:
    Program(const ParsedFunction& function, const std::filesystem::path& modelFolder, const std::string& modelName);

    const std::vector<ProgramInput>& inputs() const { return inputs_; }
    const std::vector<ProgramOutput>& outputs() const { return outputs_; }
    std::size_t stepCount() const { return steps_.size(); }

    // Inputs by name, already in their declared element types. Safe to call
    // from several threads at once.
    std::map<std::string, TensorPtr> run(const std::map<std::string, TensorPtr>& inputs) const;

private:
    class Builder;

    std::string modelName_;
    std::vector<ProgramInput> inputs_;
    std::vector<ProgramOutput> outputs_;
    std::vector<ProgramStep> steps_;
    int slotCount_ = 0;
};

// Gives a computed value the declared element type and checks its shape
// against the declared one; fails with OpError on a mismatch.
void conformToDeclaredType(Tensor& value, const ValueType& declared);

}  // namespace platform::coreml
