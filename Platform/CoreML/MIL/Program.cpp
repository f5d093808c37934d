#include "Platform/CoreML/MIL/Program.hpp"

#include <memory>

#include <fmt/format.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/MIL/WeightFile.hpp"

namespace platform::coreml {

void conformToDeclaredType(Tensor& value, const ValueType& declared) {
    if (value.isString() != (declared.element == ElementType::string)) {
        throw OpError(fmt::format("it produced {} where the program declares {}", elementTypeName(value.type),
                                  valueTypeText(declared)));
    }
    if (value.isFloat() != isFloatType(declared.element)) {
        throw OpError(fmt::format("it produced {} values where the program declares {}", elementTypeName(value.type),
                                  valueTypeText(declared)));
    }
    value.type = declared.element;
    if (value.isString()) return;
    if (!declared.isTensor) {
        if (value.count() != 1) {
            throw OpError(fmt::format("it produced shape {} where the program declares a scalar", shapeText(value.shape)));
        }
        value.shape.clear();
        return;
    }
    bool matches = value.shape.size() == declared.shape.size();
    for (std::size_t i = 0; matches && i < declared.shape.size(); ++i) {
        matches = declared.shape[i] < 0 || declared.shape[i] == value.shape[i];
    }
    if (!matches) {
        throw OpError(fmt::format("it produced shape {} where the program declares {}", shapeText(value.shape),
                                  valueTypeText(declared)));
    }
}

class Program::Builder {
public:
    Builder(Program& program, const std::filesystem::path& modelFolder) : program_(program), folder_(modelFolder) {}

    void build(const ParsedFunction& function) {
        for (const NamedValueType& input : function.inputs) {
            if (input.type.isState) {
                fail(fmt::format("its input '{}' is a state; stateful models are not supported yet", input.name));
            }
            ProgramInput programInput{input.name, input.type, program_.slotCount_++};
            names_[input.name] = Binding{programInput.slot, nullptr};
            declaredTypes_[input.name] = input.type;
            program_.inputs_.push_back(std::move(programInput));
        }
        for (const ParsedOperation& operation : function.operations) addOperation(operation);
        for (const std::string& name : function.outputs) {
            const auto found = names_.find(name);
            if (found == names_.end()) fail(fmt::format("it returns '{}', which it never defines", name));
            program_.outputs_.push_back(ProgramOutput{name, declaredTypes_[name], found->second});
        }
        planReleases();
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw CoreMLError(CoreMLError::Kind::invalidProgram,
                          fmt::format("The model at {} cannot be loaded: {}.", program_.modelName_, what));
    }

    void addOperation(const ParsedOperation& operation) {
        if (operation.type == "const") {
            addConstant(operation);
            return;
        }
        ProgramStep step;
        step.type = operation.type;
        step.name = operation.name;
        step.kernel = OpRegistry::shared().find(operation.type);
        bool allConstant = true;
        for (const auto& [argumentName, argument] : operation.arguments) {
            BoundArgument bound;
            bound.isTuple = argument.isTuple;
            for (const ArgumentValue& value : argument.values) {
                Binding binding = bind(value, operation);
                allConstant = allConstant && binding.constant != nullptr;
                bound.values.push_back(std::move(binding));
            }
            step.arguments.emplace(argumentName, std::move(bound));
        }
        for (const NamedValueType& output : operation.outputs) {
            step.outputTypes.push_back(output.type);
            declaredTypes_[output.name] = output.type;
        }
        if (allConstant) {
            fold(step, operation);
            return;
        }
        for (const NamedValueType& output : operation.outputs) {
            const int slot = program_.slotCount_++;
            step.outputSlots.push_back(slot);
            names_[output.name] = Binding{slot, nullptr};
        }
        program_.steps_.push_back(std::move(step));
    }

    // Constants are the bulk of a model's memory, so they are built in place
    // rather than copied through the general folding path.
    void addConstant(const ParsedOperation& operation) {
        const auto value = operation.arguments.find("val");
        if (value == operation.arguments.end() || value->second.values.size() != 1 || operation.outputs.size() != 1) {
            fail(fmt::format("constant '{}' on line {} has no single value", operation.name, operation.line));
        }
        const ArgumentValue& argument = value->second.values.front();
        Tensor tensor;
        if (argument.literal) {
            tensor = literalTensor(*argument.literal);
        } else {
            const Binding binding = bind(argument, operation);
            if (!binding.constant) fail(fmt::format("constant '{}' on line {} is not constant", operation.name, operation.line));
            tensor = *binding.constant;
        }
        try {
            conformToDeclaredType(tensor, operation.outputs.front().type);
        } catch (const OpError& error) {
            fail(fmt::format("constant '{}' on line {} is invalid: {}", operation.name, operation.line, error.what()));
        }
        declaredTypes_[operation.outputs.front().name] = operation.outputs.front().type;
        names_[operation.outputs.front().name] = Binding{-1, std::make_shared<const Tensor>(std::move(tensor))};
    }

    Tensor literalTensor(const Literal& literal) {
        if (literal.inlineValue) return *literal.inlineValue;
        return weightFile(literal.blobPath)
            .read(literal.blobOffset, literal.type.element, literal.type.isTensor ? literal.type.shape : Shape{});
    }

    // An operation of constants only is evaluated now, once, and its outputs
    // become constants: this is how const and constexpr_* values resolve.
    void fold(const ProgramStep& step, const ParsedOperation& operation) {
        const std::vector<TensorPtr> noSlots;
        std::vector<Tensor> results;
        try {
            results = step.kernel(OpArguments(step.arguments, noSlots));
            if (results.size() < operation.outputs.size()) {
                throw OpError(fmt::format("it produced {} values for {} outputs", results.size(), operation.outputs.size()));
            }
            results.resize(operation.outputs.size());
            for (std::size_t i = 0; i < results.size(); ++i) conformToDeclaredType(results[i], step.outputTypes[i]);
        } catch (const OpError& error) {
            fail(fmt::format("operation '{}' ({}) on line {} is invalid: {}", step.name, step.type, operation.line,
                             error.what()));
        }
        for (std::size_t i = 0; i < results.size(); ++i) {
            names_[operation.outputs[i].name] = Binding{-1, std::make_shared<const Tensor>(std::move(results[i]))};
        }
    }

    Binding bind(const ArgumentValue& value, const ParsedOperation& operation) {
        if (!value.literal) {
            const auto found = names_.find(value.reference);
            if (found == names_.end()) {
                fail(fmt::format("operation '{}' on line {} uses '{}', which is not defined before it", operation.name,
                                 operation.line, value.reference));
            }
            return found->second;
        }
        return Binding{-1, std::make_shared<const Tensor>(literalTensor(*value.literal))};
    }

    // Weight paths are relative to the model folder and may not leave it.
    const WeightFile& weightFile(const std::string& blobPath) {
        const auto cached = weightFiles_.find(blobPath);
        if (cached != weightFiles_.end()) return *cached->second;
        const std::string prefix = "@model_path/";
        if (blobPath.rfind(prefix, 0) != 0) fail(fmt::format("its weight path '{}' is not inside the model", blobPath));
        const std::filesystem::path relative = std::filesystem::path(blobPath.substr(prefix.size())).lexically_normal();
        if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") {
            fail(fmt::format("its weight path '{}' is not inside the model", blobPath));
        }
        auto file = std::make_unique<WeightFile>(folder_ / relative, program_.modelName_);
        return *weightFiles_.emplace(blobPath, std::move(file)).first->second;
    }

    static int usesOf(const ProgramStep& step, int slot) {
        int uses = 0;
        for (const auto& entry : step.arguments) {
            for (const Binding& binding : entry.second.values) uses += binding.slot == slot;
        }
        return uses;
    }

    void planReleases() {
        std::vector<int> lastUse(static_cast<std::size_t>(program_.slotCount_), -1);
        const int stepCount = static_cast<int>(program_.steps_.size());
        for (int i = 0; i < stepCount; ++i) {
            const ProgramStep& step = program_.steps_[static_cast<std::size_t>(i)];
            for (int slot : step.outputSlots) lastUse[static_cast<std::size_t>(slot)] = i;
            for (const auto& entry : step.arguments) {
                for (const Binding& binding : entry.second.values) {
                    if (binding.slot >= 0) lastUse[static_cast<std::size_t>(binding.slot)] = i;
                }
            }
        }
        for (const ProgramOutput& output : program_.outputs_) {
            if (output.binding.slot >= 0) lastUse[static_cast<std::size_t>(output.binding.slot)] = stepCount;
        }
        const std::size_t inputCount = program_.inputs_.size();
        for (std::size_t slot = 0; slot < lastUse.size(); ++slot) {
            if (lastUse[slot] < 0 || lastUse[slot] >= stepCount) continue;
            ProgramStep& step = program_.steps_[static_cast<std::size_t>(lastUse[slot])];
            step.releasedAfter.push_back(static_cast<int>(slot));
            // The caller keeps its inputs; a value passed twice to one step is
            // read through both arguments.
            if (slot >= inputCount && usesOf(step, static_cast<int>(slot)) == 1) step.reusable.push_back(static_cast<int>(slot));
        }
    }

    Program& program_;
    std::filesystem::path folder_;
    std::map<std::string, Binding> names_;
    std::map<std::string, ValueType> declaredTypes_;
    std::map<std::string, std::unique_ptr<WeightFile>> weightFiles_;
};

Program::Program(const ParsedFunction& function, const std::filesystem::path& modelFolder, const std::string& modelName)
    : modelName_(modelName) {
    Builder(*this, modelFolder).build(function);
}

std::map<std::string, TensorPtr> Program::run(const std::map<std::string, TensorPtr>& inputs) const {
    std::vector<TensorPtr> slots(static_cast<std::size_t>(slotCount_));
    for (const ProgramInput& input : inputs_) slots[static_cast<std::size_t>(input.slot)] = inputs.at(input.name);
    for (const ProgramStep& step : steps_) {
        try {
            std::vector<Tensor> results = step.kernel(OpArguments(step.arguments, slots, &step.reusable));
            if (results.size() < step.outputSlots.size()) {
                throw OpError(fmt::format("it produced {} values for {} outputs", results.size(), step.outputSlots.size()));
            }
            results.resize(step.outputSlots.size());
            for (std::size_t i = 0; i < results.size(); ++i) {
                conformToDeclaredType(results[i], step.outputTypes[i]);
                // Made mutable so a later step may reuse its storage.
                slots[static_cast<std::size_t>(step.outputSlots[i])] = std::make_shared<Tensor>(std::move(results[i]));
            }
        } catch (const OpError& error) {
            throw CoreMLError(CoreMLError::Kind::predictionFailed,
                              fmt::format("The model at {} failed in operation '{}' ({}): {}.", modelName_, step.name,
                                          step.type, error.what()));
        } catch (const std::bad_alloc&) {
            throw CoreMLError(CoreMLError::Kind::predictionFailed,
                              fmt::format("The model at {} ran out of memory in operation '{}' ({}).", modelName_,
                                          step.name, step.type));
        }
        for (int slot : step.releasedAfter) slots[static_cast<std::size_t>(slot)].reset();
    }
    std::map<std::string, TensorPtr> results;
    for (const ProgramOutput& output : outputs_) {
        results[output.name] = output.binding.constant ? output.binding.constant
                                                       : slots[static_cast<std::size_t>(output.binding.slot)];
    }
    return results;
}

}  // namespace platform::coreml
