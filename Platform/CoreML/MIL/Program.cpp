#include "Platform/CoreML/MIL/Program.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/MIL/ListValue.hpp"
#include "Platform/CoreML/MIL/OpProfile.hpp"
#include "Platform/CoreML/MIL/StepFusion.hpp"
#include "Platform/CoreML/MIL/WeightFile.hpp"
#include "Platform/CoreML/Ops/AttentionOps.hpp"
#include "Platform/CoreML/Ops/SliceOps.hpp"

namespace platform::coreml {

namespace {

std::string kindText(const Tensor& value) {
    if (!value.isList()) return fmt::format("a tensor of shape {}", shapeText(value.shape));
    return value.floats.empty() ? "a list" : "a dictionary";
}

// A list's elements keep their own types; a dictionary (classify's) holds a
// probability for each of its keys.
void conformCollection(Tensor& value, const ValueType& declared) {
    const bool matches = declared.isList ? value.isList() && value.floats.empty()
                                         : value.isList() && value.floats.size() == value.list->elements.size();
    if (!matches) throw OpError(fmt::format("it produced {} where the program declares {}", kindText(value), valueTypeText(declared)));
    if (declared.isList && value.isFloat() != isFloatType(declared.element)) {
        throw OpError(fmt::format("it produced a list of {} values where the program declares {}", elementTypeName(value.type),
                                  valueTypeText(declared)));
    }
    if (declared.isList) value.type = declared.element;
}

}  // namespace

void conformToDeclaredType(Tensor& value, const ValueType& declared) {
    if (declared.isList || declared.isDictionary) {
        conformCollection(value, declared);
        return;
    }
    if (value.isList() && !value.isString()) {
        throw OpError(fmt::format("it produced a list where the program declares {}", valueTypeText(declared)));
    }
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

int usesOf(const ProgramStep& step, int slot) {
    int uses = 0;
    for (const auto& entry : step.arguments) {
        for (const Binding& binding : entry.second.values) uses += binding.slot == slot;
    }
    return uses;
}

bool answersOneQuery(const ProgramStep& step) {
    const Shape& result = step.outputTypes.front().shape;
    return result.size() >= 2 && result[result.size() - 2] == 1;
}

class Program::Builder {
public:
    Builder(Program& program, const std::filesystem::path& modelFolder, bool halfCaches)
        : program_(program), folder_(modelFolder), halfCaches_(halfCaches) {}

    void build(const ParsedFunction& function) {
        for (const NamedValueType& input : function.inputs) {
            ProgramInput programInput{input.name, input.type, program_.slotCount_++};
            if (input.type.isState) stateSlots_.push_back(programInput.slot);
            names_[input.name] = Binding{programInput.slot, nullptr};
            declaredTypes_[input.name] = input.type;
            program_.inputs_.push_back(std::move(programInput));
        }
        for (const ParsedOperation& operation : function.operations) addOperation(operation);
        for (const std::string& name : function.outputs) {
            const auto found = names_.find(name);
            if (found == names_.end()) fail(fmt::format("it returns '{}', which it never defines", name));
            if (declaredTypes_[name].isList) fail(fmt::format("it returns the list '{}', which a prediction cannot give back", name));
            program_.outputs_.push_back(ProgramOutput{name, declaredTypes_[name], withFloats(found->second, name)});
        }
        fuseAttention();
        StepFusion fusion(program_.steps_, program_.outputs_);
        fusion.joinActivations();
        fusion.joinProductSums();
        fusion.joinSumsAndNorms();
        if (halfCaches_) fusion.joinCacheBlends(program_.inputs_);
        planReleases();
        planStateReads();
        planStateUpdates();
        if (halfCaches_) planHalfStates();
        planReuse();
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
        const bool controlFlow = isControlFlow(operation.type);
        if (!controlFlow && !operation.blocks.empty()) {
            fail(fmt::format("operation '{}' ({}) on line {} has nested blocks, which only cond and while_loop take",
                             operation.name, operation.type, operation.line));
        }
        // Random draws are made on every run, not once at load.
        bool allConstant = !controlFlow && operation.type.rfind("random_", 0) != 0;
        for (const auto& [argumentName, argument] : operation.arguments) {
            BoundArgument bound;
            bound.isTuple = argument.isTuple;
            const bool halvesRead = (operation.type == "linear" && argumentName == "weight") ||
                                    (operation.type == "gather" && argumentName == "x");
            for (const ArgumentValue& value : argument.values) {
                Binding binding = bind(value, operation);
                if (!halvesRead) binding = withFloats(binding, value.reference);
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
        if (controlFlow) buildBlocks(step, operation);
        step.stateSlot = writtenState(operation);
        for (const NamedValueType& output : operation.outputs) {
            const int slot = program_.slotCount_++;
            step.outputSlots.push_back(slot);
            names_[output.name] = Binding{slot, nullptr};
        }
        steps_->push_back(std::move(step));
    }

    // The state slot write_state and coreml_update_state write to, or -1.
    int writtenState(const ParsedOperation& operation) {
        const char* argument = operation.type == "write_state" ? "input"
                               : operation.type == "coreml_update_state" ? "state"
                                                                         : nullptr;
        if (argument == nullptr) return -1;
        const auto found = operation.arguments.find(argument);
        const int slot = found == operation.arguments.end() || found->second.values.size() != 1
                             ? -1
                             : bind(found->second.values.front(), operation).slot;
        if (std::find(stateSlots_.begin(), stateSlots_.end(), slot) == stateSlots_.end()) {
            fail(fmt::format("operation '{}' on line {} writes to something that is not one of the program's states",
                             operation.name, operation.line));
        }
        return slot;
    }

    void buildBlocks(ProgramStep& step, const ParsedOperation& operation) {
        const auto where = [&] { return fmt::format("operation '{}' ({}) on line {}", operation.name, operation.type, operation.line); };
        if (operation.blocks.size() != 2) fail(fmt::format("{} needs two blocks, not {}", where(), operation.blocks.size()));
        const std::size_t outputs = operation.outputs.size();
        if (operation.type == "cond") {
            for (const ParsedFunction& block : operation.blocks) {
                if (!block.inputs.empty() || block.outputs.size() != outputs) {
                    fail(fmt::format("{}: each branch takes nothing and returns {} values", where(), outputs));
                }
            }
        } else {
            const auto loopVars = step.arguments.find("loop_vars");
            const std::size_t count = loopVars == step.arguments.end() ? 0 : loopVars->second.values.size();
            const ParsedFunction& condition = operation.blocks[0];
            const ParsedFunction& body = operation.blocks[1];
            if (count == 0 || outputs != count || condition.inputs.size() != count || body.inputs.size() != count ||
                condition.outputs.size() != 1 || body.outputs.size() != count) {
                fail(fmt::format("{}: its condition and body each take the {} loop values, the condition returns one "
                                 "flag and the body and the operation return the loop values",
                                 where(), count));
            }
        }
        for (const ParsedFunction& block : operation.blocks) step.blocks.push_back(buildBlock(block));
    }

    ProgramBlock buildBlock(const ParsedFunction& parsed) {
        ProgramBlock block;
        for (const NamedValueType& parameter : parsed.inputs) {
            const int slot = program_.slotCount_++;
            block.parameterSlots.push_back(slot);
            names_[parameter.name] = Binding{slot, nullptr};
            declaredTypes_[parameter.name] = parameter.type;
        }
        std::vector<ProgramStep>* outer = steps_;
        steps_ = &block.steps;
        for (const ParsedOperation& operation : parsed.operations) addOperation(operation);
        steps_ = outer;
        for (const std::string& name : parsed.outputs) {
            const auto found = names_.find(name);
            if (found == names_.end()) fail(fmt::format("block '{}' returns '{}', which it never defines", parsed.name, name));
            block.outputs.push_back(withFloats(found->second, name));
        }
        return block;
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
        if (argument.literal && isHalfMatrix(*argument.literal)) {
            tensor = halfMatrix(*argument.literal);
        } else if (argument.literal) {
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

    // fp16 matrices stay in the mapped file until something other than a
    // linear layer's weight or a gathered table reads them (withFloats); most
    // never are, so a model's weights take their file size once, not twice
    // that in floats.
    static bool isHalfMatrix(const Literal& literal) {
        return !literal.inlineValue && literal.type.element == ElementType::fp16 && literal.type.isTensor &&
               literal.type.shape.size() == 2;
    }

    Tensor halfMatrix(const Literal& literal) {
        Tensor tensor;
        tensor.type = ElementType::fp16;
        tensor.shape = literal.type.shape;
        const std::shared_ptr<const std::uint16_t> mapped = weightFile(literal.blobPath).halves(literal.blobOffset, tensor.shape);
        tensor.halves = HalfStorage::borrowing(mapped, mapped.get(), static_cast<std::size_t>(tensor.count()));
        return tensor;
    }

    // The binding with a constant left in fp16 turned into floats, which
    // every later reader of the same name then shares.
    Binding withFloats(const Binding& binding, const std::string& name) {
        if (!binding.constant || !binding.constant->isHalves()) return binding;
        Tensor tensor = Tensor::makeFloat(binding.constant->type, binding.constant->shape);
        accelerate::halfToFloat(binding.constant->halves.data(), tensor.floats.data(), tensor.count());
        const Binding converted{-1, std::make_shared<const Tensor>(std::move(tensor))};
        const auto named = names_.find(name);
        if (named != names_.end() && named->second.constant == binding.constant) named->second = converted;
        return converted;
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
        auto file = std::make_shared<WeightFile>(folder_ / relative, program_.modelName_);
        return *weightFiles_.emplace(blobPath, std::move(file)).first->second;
    }

    // Every slot a step reads or writes, inside its blocks included: a value
    // a loop body reads lives until the whole loop is done.
    static void visitSlots(const ProgramStep& step, const std::function<void(int)>& visit) {
        for (int slot : step.outputSlots) visit(slot);
        for (const auto& entry : step.arguments) {
            for (const Binding& binding : entry.second.values) {
                if (binding.slot >= 0) visit(binding.slot);
            }
        }
        for (const ProgramBlock& block : step.blocks) {
            for (int slot : block.parameterSlots) visit(slot);
            for (const ProgramStep& inner : block.steps) visitSlots(inner, visit);
            for (const Binding& binding : block.outputs) {
                if (binding.slot >= 0) visit(binding.slot);
            }
        }
    }

    // The last step reading each slot; the step count for program outputs.
    std::vector<int> lastUses() {
        std::vector<int> lastUse(static_cast<std::size_t>(program_.slotCount_), -1);
        const int stepCount = static_cast<int>(program_.steps_.size());
        for (int i = 0; i < stepCount; ++i) {
            visitSlots(program_.steps_[static_cast<std::size_t>(i)], [&](int slot) { lastUse[static_cast<std::size_t>(slot)] = i; });
        }
        for (const ProgramOutput& output : program_.outputs_) {
            if (output.binding.slot >= 0) lastUse[static_cast<std::size_t>(output.binding.slot)] = stepCount;
        }
        return lastUse;
    }

    // A read_state whose value is gone before anything writes that state
    // again hands out the state itself instead of a copy (a decoder's cache
    // is read whole on every step). Its readers cannot overwrite it: a step
    // reuses an input's storage only when the slot alone owns it, and a
    // state's slot owns nothing.
    void planStateReads() {
        const std::vector<int> lastUse = lastUses();
        const int stepCount = static_cast<int>(program_.steps_.size());
        for (int i = 0; i < stepCount; ++i) {
            ProgramStep& step = program_.steps_[static_cast<std::size_t>(i)];
            const auto input = step.arguments.find("input");
            if (step.type != "read_state" || step.outputSlots.size() != 1 || input == step.arguments.end() ||
                input->second.values.size() != 1) {
                continue;
            }
            const int state = input->second.values.front().slot;
            const auto declared = std::find_if(program_.inputs_.begin(), program_.inputs_.end(),
                                               [&](const ProgramInput& in) { return in.slot == state; });
            if (declared == program_.inputs_.end() || !declared->type.isState ||
                declared->type.element != step.outputTypes.front().element ||
                declared->type.shape != step.outputTypes.front().shape) {
                continue;
            }
            const int last = lastUse[static_cast<std::size_t>(step.outputSlots.front())];
            if (last >= stepCount) continue;
            bool untouched = true;
            for (int j = i + 1; j <= last && untouched; ++j) {
                const ProgramStep& later = program_.steps_[static_cast<std::size_t>(j)];
                untouched = later.stateSlot != state && later.blocks.empty();
            }
            if (untouched) step.readsStateInPlace = state;
        }
    }

    // A slice_update of a state read in place whose result goes back into
    // that state writes its few values into the state itself, and the
    // write_state has nothing left to do: a decoder's cache takes one new
    // position a step, not a copy of the whole cache. Nothing may read the
    // state as it was after the update, nor write the state while the
    // update's result is still read, nor read the state before the write.
    void planStateUpdates() {
        const std::vector<int> lastUse = lastUses();
        std::vector<ProgramStep>& steps = program_.steps_;
        const int stepCount = static_cast<int>(steps.size());
        std::map<int, int> readInPlace;  // result slot of an in-place read_state → its state
        for (int i = 0; i < stepCount; ++i) {
            ProgramStep& step = steps[static_cast<std::size_t>(i)];
            if (step.readsStateInPlace >= 0) readInPlace[step.outputSlots.front()] = step.readsStateInPlace;
            if (step.type != "slice_update" || step.outputSlots.size() != 1) continue;
            const auto x = step.arguments.find("x");
            if (x == step.arguments.end() || x->second.values.size() != 1) continue;
            const int read = x->second.values.front().slot;
            const auto state = readInPlace.find(read);
            if (state == readInPlace.end() || lastUse[static_cast<std::size_t>(read)] != i || usesOf(step, read) != 1) continue;
            // Another read of the state itself, still read from here on, would see the update.
            const bool otherReadAlive = std::any_of(readInPlace.begin(), readInPlace.end(), [&](const auto& other) {
                return other.first != read && other.second == state->second && lastUse[static_cast<std::size_t>(other.first)] >= i;
            });
            if (otherReadAlive) continue;
            const int result = step.outputSlots.front();
            const int last = lastUse[static_cast<std::size_t>(result)];
            if (last >= stepCount) continue;
            int writer = -1;
            bool untouched = true;
            for (int j = i + 1; j <= last && untouched; ++j) {
                const ProgramStep& later = steps[static_cast<std::size_t>(j)];
                if (later.stateSlot == state->second && writer < 0 && later.type == "write_state" &&
                    later.outputSlots.empty() && later.arguments.count("data") &&
                    later.arguments.at("data").values.size() == 1 && later.arguments.at("data").values.front().slot == result) {
                    writer = j;
                    continue;
                }
                // Before the write, a read of the state must still see it as it was.
                untouched = later.stateSlot != state->second && later.blocks.empty() &&
                            (writer >= 0 || usesOf(later, state->second) == 0);
            }
            if (!untouched || writer < 0 || step.outputTypes.front().element != declaredStateType(state->second)) continue;
            step.updatesStateInPlace = state->second;
            steps[static_cast<std::size_t>(writer)].writesNothing = true;
        }
    }

    // With half-precision caches on, an fp16 state is kept in halves when
    // every step that touches it reads or writes halves directly: it is read
    // in place only as the keys or values of one query row's attention, or
    // by a slice_update written into the state itself, and written only so.
    void planHalfStates() {
        for (ProgramInput& input : program_.inputs_) {
            if (input.type.isState) input.keptInHalves = input.type.element == ElementType::fp16 && touchedAsHalves(input.slot);
        }
    }

    bool touchedAsHalves(int state) const {
        std::set<int> holding{state};  // the slots that hold the state itself
        const auto reads = [&](const ProgramStep& step, const std::vector<std::string>& allowed) {
            for (const auto& [name, argument] : step.arguments) {
                const bool permitted = std::find(allowed.begin(), allowed.end(), name) != allowed.end();
                for (const Binding& binding : argument.values) {
                    if (holding.count(binding.slot) && !permitted) return true;
                }
            }
            return false;
        };
        for (const ProgramStep& step : program_.steps_) {
            bool inBlocks = false;
            for (const ProgramBlock& block : step.blocks) visitSlots(block, [&](int slot) { inBlocks = inBlocks || holding.count(slot); });
            if (inBlocks) return false;
            if (step.readsStateInPlace == state) {
                holding.insert(step.outputSlots.front());
            } else if (step.updatesStateInPlace == state) {
                if (reads(step, {"x"})) return false;
                holding.insert(step.outputSlots.front());
            } else if (step.stateSlot == state) {
                if (!step.writesNothing) return false;
            } else if (isAttention(step) && !reads(step, {"key", "value"})) {
                if (reads(step, {}) && !answersOneQuery(step)) return false;
            } else if (reads(step, {})) {
                return false;
            }
        }
        return std::none_of(program_.outputs_.begin(), program_.outputs_.end(),
                            [&](const ProgramOutput& output) { return holding.count(output.binding.slot) > 0; });
    }

    static bool isAttention(const ProgramStep& step) {
        return step.kernel == fusedAttention || step.type == "scaled_dot_product_attention";
    }

    ElementType declaredStateType(int slot) const {
        for (const ProgramInput& input : program_.inputs_) {
            if (input.slot == slot) return input.type.element;
        }
        return ElementType::fp32;
    }

    // Which input alone each step computes from, and which of those values
    // steps computing from more than that read: the values a prediction
    // keeps for the next. Random draws, states and control flow are never
    // reused.
    void planReuse() {
        constexpr int none = -2;  // no input yet
        constexpr int several = -1;
        std::vector<int> source(static_cast<std::size_t>(program_.slotCount_), several);
        for (std::size_t i = 0; i < program_.inputs_.size(); ++i) {
            const ProgramInput& input = program_.inputs_[i];
            // A cache read in halves changes on every step and its readers copy nothing.
            if (!input.type.isState && !input.keptInHalves) source[static_cast<std::size_t>(input.slot)] = static_cast<int>(i);
        }
        for (ProgramStep& step : program_.steps_) {
            int from = none;
            for (const auto& entry : step.arguments) {
                for (const Binding& binding : entry.second.values) {
                    if (binding.slot < 0) continue;
                    const int given = source[static_cast<std::size_t>(binding.slot)];
                    from = from == none || from == given ? given : several;
                }
            }
            const bool repeatable = step.kernel != nullptr && step.blocks.empty() && step.stateSlot < 0 &&
                                    step.type != "read_state" && step.type.rfind("random_", 0) != 0;
            step.reuseGroup = repeatable && from >= 0 ? from : several;
            for (int slot : step.outputSlots) source[static_cast<std::size_t>(slot)] = step.reuseGroup;
        }
        std::vector<bool> kept(source.size(), false);
        for (const ProgramStep& step : program_.steps_) {
            visitSlots(step, [&](int slot) {
                const int from = source[static_cast<std::size_t>(slot)];
                if (from >= 0 && from != step.reuseGroup) kept[static_cast<std::size_t>(slot)] = true;
            });
        }
        for (const ProgramOutput& output : program_.outputs_) {
            if (output.binding.slot >= 0 && source[static_cast<std::size_t>(output.binding.slot)] >= 0) {
                kept[static_cast<std::size_t>(output.binding.slot)] = true;
            }
        }
        std::map<int, int> groups;  // input index → group
        for (ProgramStep& step : program_.steps_) {
            if (step.reuseGroup < 0) continue;
            const auto group = groups.try_emplace(step.reuseGroup, static_cast<int>(groups.size())).first;
            if (group->second == static_cast<int>(program_.reuseInputs_.size())) {
                program_.reuseInputs_.push_back(step.reuseGroup);
            }
            step.reuseGroup = group->second;
            for (int slot : step.outputSlots) {
                if (kept[static_cast<std::size_t>(slot)]) step.keptForReuse.push_back(slot);
            }
        }
        program_.reused_ = std::make_unique<ReusedValues>(program_.reuseInputs_.size());
    }

    void planReleases() {
        const std::vector<int> lastUse = lastUses();
        const int stepCount = static_cast<int>(program_.steps_.size());
        const std::size_t inputCount = program_.inputs_.size();
        for (std::size_t slot = 0; slot < lastUse.size(); ++slot) {
            if (lastUse[slot] < 0 || lastUse[slot] >= stepCount) continue;
            ProgramStep& step = program_.steps_[static_cast<std::size_t>(lastUse[slot])];
            step.releasedAfter.push_back(static_cast<int>(slot));
            // The caller keeps its inputs; a value passed twice to one step is
            // read through both arguments.
            if (slot >= inputCount && step.kernel != nullptr && usesOf(step, static_cast<int>(slot)) == 1) {
                step.reusable.push_back(static_cast<int>(slot));
            }
        }
    }

    // A chain of matmul → scaling → (mask) → softmax → matmul, as converted
    // programs write attention, becomes one step that scores a block of
    // queries at a time and never holds a head's whole score matrix.
    void fuseAttention() {
        std::vector<ProgramStep>& steps = program_.steps_;
        std::map<int, std::vector<std::size_t>> readers;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            for (const auto& entry : steps[i].arguments) {
                for (const Binding& binding : entry.second.values) {
                    if (binding.slot >= 0) readers[binding.slot].push_back(i);
                }
            }
            for (const ProgramBlock& block : steps[i].blocks) {
                visitSlots(block, [&](int slot) { readers[slot].push_back(i); });
            }
        }
        for (const ProgramOutput& output : program_.outputs_) readers[output.binding.slot].push_back(steps.size());
        // The one later step reading a step's only result, or none.
        const auto onlyReader = [&](const ProgramStep& step) -> ProgramStep* {
            if (step.outputSlots.size() != 1 || step.stateSlot >= 0) return nullptr;
            const auto found = readers.find(step.outputSlots.front());
            if (found == readers.end() || found->second.size() != 1 || found->second.front() >= steps.size()) return nullptr;
            return &steps[found->second.front()];
        };
        std::vector<bool> removed(steps.size(), false);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (!removed[i]) fuseAttentionFrom(steps, i, onlyReader, removed);
        }
        std::vector<ProgramStep> kept;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (!removed[i]) kept.push_back(std::move(steps[i]));
        }
        steps = std::move(kept);
    }

    template <typename OnlyReader>
    void fuseAttentionFrom(std::vector<ProgramStep>& steps, std::size_t first, const OnlyReader& onlyReader,
                           std::vector<bool>& removed) {
        ProgramStep& scores = steps[first];
        // Keys come as [..., S, E] (transpose_y) or already turned, [..., E, S].
        const bool keysTurned = isProduct(scores, false, false);
        if ((!keysTurned && !isProduct(scores, false, true)) || scores.outputTypes.front().shape.size() < 2) return;
        ProgramStep* scaled = onlyReader(scores);
        const std::optional<float> scale = scaled ? scaleOf(*scaled, scores.outputSlots.front()) : std::nullopt;
        if (!scale) return;
        ProgramStep* next = onlyReader(*scaled);
        std::optional<Binding> mask;
        ProgramStep* masked = nullptr;
        if (next != nullptr && next->type == "add") {
            mask = otherOperand(*next, scaled->outputSlots.front());
            if (!mask) return;
            masked = next;
            next = onlyReader(*masked);
        }
        if (next == nullptr || next->type != "softmax" || !isLastAxis(*next, scores.outputTypes.front().shape.size())) return;
        ProgramStep* product = onlyReader(*next);
        // Values come as [..., S, Ev], or turned, [..., Ev, S], with transpose_y.
        const bool valuesTurned = product != nullptr && isProduct(*product, false, true);
        if (product == nullptr || (!valuesTurned && !isProduct(*product, false, false)) ||
            product->arguments.at("x").values.front().slot != next->outputSlots.front()) {
            return;
        }
        BoundArguments arguments;
        arguments["query"].values = scores.arguments.at("x").values;
        arguments["key"].values = scores.arguments.at("y").values;
        arguments["value"].values = product->arguments.at("y").values;
        arguments["scale"].values = {Binding{-1, std::make_shared<const Tensor>(scalarFloat(*scale))}};
        if (mask) arguments["attn_mask"].values = {*mask};
        if (keysTurned) arguments["keys_turned"].values = {Binding{-1, std::make_shared<const Tensor>(Tensor::scalarInt(1))}};
        if (valuesTurned) arguments["values_turned"].values = {Binding{-1, std::make_shared<const Tensor>(Tensor::scalarInt(1))}};
        for (ProgramStep* step : {&scores, scaled, masked, next}) {
            if (step != nullptr) removed[static_cast<std::size_t>(step - steps.data())] = true;
        }
        product->type = "attention (matmul, softmax, matmul)";
        product->kernel = fusedAttention;
        product->arguments = std::move(arguments);
    }

    static Tensor scalarFloat(float value) {
        Tensor tensor = Tensor::makeFloat(ElementType::fp32, {});
        tensor.floats[0] = value;
        return tensor;
    }

    static std::optional<float> constantScalar(const Binding& binding) {
        if (!binding.constant || !binding.constant->isFloat() || binding.constant->count() != 1) return std::nullopt;
        return binding.constant->floatAt(0);
    }

    static std::optional<bool> constantFlag(const ProgramStep& step, const std::string& name, bool fallback) {
        const auto found = step.arguments.find(name);
        if (found == step.arguments.end()) return fallback;
        if (found->second.values.size() != 1 || !found->second.values.front().constant) return std::nullopt;
        return found->second.values.front().constant->floatAt(0) != 0.0f;
    }

    static bool isProduct(const ProgramStep& step, bool transposeX, bool transposeY) {
        if (step.type != "matmul" || step.outputSlots.size() != 1 || !step.arguments.count("x") || !step.arguments.count("y") ||
            step.arguments.at("x").values.size() != 1 || step.arguments.at("y").values.size() != 1) {
            return false;
        }
        return constantFlag(step, "transpose_x", false) == transposeX && constantFlag(step, "transpose_y", false) == transposeY;
    }

    // The operand of a two-operand step that is not `slot`, when exactly one is.
    static std::optional<Binding> otherOperand(const ProgramStep& step, int slot) {
        if (!step.arguments.count("x") || !step.arguments.count("y") || step.arguments.size() != 2) return std::nullopt;
        const Binding& x = step.arguments.at("x").values.front();
        const Binding& y = step.arguments.at("y").values.front();
        if ((x.slot == slot) == (y.slot == slot)) return std::nullopt;
        return x.slot == slot ? y : x;
    }

    // The factor of a multiplication (or division) of `slot` by a constant.
    static std::optional<float> scaleOf(const ProgramStep& step, int slot) {
        if (step.type != "mul" && step.type != "real_div") return std::nullopt;
        const std::optional<Binding> other = otherOperand(step, slot);
        if (!other) return std::nullopt;
        const std::optional<float> factor = constantScalar(*other);
        if (!factor) return std::nullopt;
        if (step.type == "mul") return factor;
        if (step.arguments.at("x").values.front().slot != slot || *factor == 0.0f) return std::nullopt;
        return 1.0f / *factor;
    }

    static bool isLastAxis(const ProgramStep& softmax, std::size_t rank) {
        const auto found = softmax.arguments.find("axis");
        if (found == softmax.arguments.end()) return true;
        if (found->second.values.size() != 1 || !found->second.values.front().constant) return false;
        const std::int64_t axis = found->second.values.front().constant->intAt(0);
        return axis == -1 || axis == static_cast<std::int64_t>(rank) - 1;
    }

    static void visitSlots(const ProgramBlock& block, const std::function<void(int)>& visit) {
        for (const ProgramStep& inner : block.steps) visitSlots(inner, visit);
        for (const Binding& binding : block.outputs) {
            if (binding.slot >= 0) visit(binding.slot);
        }
    }

    Program& program_;
    std::vector<ProgramStep>* steps_ = &program_.steps_;  // where operations go: the function's or a block's
    std::vector<int> stateSlots_;
    std::filesystem::path folder_;
    bool halfCaches_ = false;
    std::map<std::string, Binding> names_;
    std::map<std::string, ValueType> declaredTypes_;
    std::map<std::string, std::shared_ptr<WeightFile>> weightFiles_;
};

Program::Program(const ParsedFunction& function, const std::filesystem::path& modelFolder, const std::string& modelName,
                 bool halfCaches)
    : modelName_(modelName) {
    Builder(*this, modelFolder, halfCaches).build(function);
}

bool Program::isControlFlow(std::string_view operation) { return operation == "cond" || operation == "while_loop"; }

bool Program::reusesInput(const std::string& name) const {
    return std::any_of(reuseInputs_.begin(), reuseInputs_.end(),
                       [&](int input) { return inputs_[static_cast<std::size_t>(input)].name == name; });
}

struct Program::Execution {
    std::vector<TensorPtr> slots;
    std::vector<Tensor*> states;  // by slot, for the state inputs
    std::vector<bool> reused;     // by reuse group: its steps are skipped
    std::vector<SlotValues> kept;  // by reuse group: the values to keep for the next run

    TensorPtr resolve(const Binding& binding) const {
        return binding.constant ? binding.constant : slots[static_cast<std::size_t>(binding.slot)];
    }
};

std::map<std::string, TensorPtr> Program::run(const std::map<std::string, TensorPtr>& inputs,
                                              const std::map<std::string, Tensor*>& states) const {
    Execution execution;
    execution.slots.resize(static_cast<std::size_t>(slotCount_));
    execution.states.resize(static_cast<std::size_t>(slotCount_), nullptr);
    for (const ProgramInput& input : inputs_) {
        const std::size_t slot = static_cast<std::size_t>(input.slot);
        if (input.type.isState) {
            Tensor* state = states.at(input.name);
            execution.states[slot] = state;
            // The state itself, not a copy: the caller keeps it alive for the run.
            execution.slots[slot] = TensorPtr(TensorPtr(), state);
        } else {
            execution.slots[slot] = inputs.at(input.name);
        }
    }
    execution.reused.resize(reuseInputs_.size(), false);
    execution.kept.resize(reuseInputs_.size());
    const auto reuseInput = [&](std::size_t group) -> const TensorPtr& {
        return inputs.at(inputs_[static_cast<std::size_t>(reuseInputs_[group])].name);
    };
    for (std::size_t group = 0; group < reuseInputs_.size(); ++group) {
        std::optional<SlotValues> values = reused_->find(group, *reuseInput(group));
        if (!values) continue;
        execution.reused[group] = true;
        for (auto& [slot, value] : *values) execution.slots[static_cast<std::size_t>(slot)] = std::move(value);
    }
    runSteps(steps_, execution);
    for (std::size_t group = 0; group < reuseInputs_.size(); ++group) {
        if (!execution.reused[group]) reused_->remember(group, reuseInput(group), std::move(execution.kept[group]));
    }
    std::map<std::string, TensorPtr> results;
    for (const ProgramOutput& output : outputs_) results[output.name] = execution.resolve(output.binding);
    return results;
}

void Program::runSteps(const std::vector<ProgramStep>& steps, Execution& execution) const {
    for (const ProgramStep& step : steps) {
        const std::size_t group = static_cast<std::size_t>(step.reuseGroup);
        if (step.reuseGroup >= 0 && execution.reused[group]) {
            for (int slot : step.releasedAfter) execution.slots[static_cast<std::size_t>(slot)].reset();
            continue;
        }
        try {
            if (step.type == "cond") {
                runCondition(step, execution);
            } else if (step.type == "while_loop") {
                runLoop(step, execution);
            } else if (OpProfile::enabled()) {
                const auto start = std::chrono::steady_clock::now();
                runKernel(step, execution);
                OpProfile::record(step.type, std::chrono::steady_clock::now() - start);
            } else {
                runKernel(step, execution);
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
        // Taken before any later step could overwrite it in place: a value
        // also held here is never the only owner of its storage.
        for (int slot : step.keptForReuse) execution.kept[group].emplace_back(slot, execution.slots[static_cast<std::size_t>(slot)]);
        for (int slot : step.releasedAfter) execution.slots[static_cast<std::size_t>(slot)].reset();
    }
}

void Program::runKernel(const ProgramStep& step, Execution& execution) const {
    if (step.writesNothing) return;
    if (step.readsStateInPlace >= 0) {
        Tensor* state = execution.states[static_cast<std::size_t>(step.readsStateInPlace)];
        execution.slots[static_cast<std::size_t>(step.outputSlots.front())] = TensorPtr(TensorPtr(), state);
        return;
    }
    if (step.updatesStateInPlace >= 0) {
        Tensor* state = execution.states[static_cast<std::size_t>(step.updatesStateInPlace)];
        writeSlice(OpArguments(step.arguments, execution.slots), state->shape, *state);
        execution.slots[static_cast<std::size_t>(step.outputSlots.front())] = TensorPtr(TensorPtr(), state);
        return;
    }
    std::vector<Tensor> results = step.kernel(OpArguments(step.arguments, execution.slots, &step.reusable));
    if (results.size() < std::max<std::size_t>(step.outputSlots.size(), step.stateSlot >= 0 ? 1 : 0)) {
        throw OpError(fmt::format("it produced {} values for {} outputs", results.size(), step.outputSlots.size()));
    }
    if (step.stateSlot >= 0) {
        Tensor& state = *execution.states[static_cast<std::size_t>(step.stateSlot)];
        if (results.front().shape != state.shape || results.front().isFloat() != state.isFloat()) {
            throw OpError(fmt::format("it writes {} values of shape {} to a state of {} values of shape {}",
                                      elementTypeName(results.front().type), shapeText(results.front().shape),
                                      elementTypeName(state.type), shapeText(state.shape)));
        }
        const ElementType type = state.type;
        // write_state gives nothing back, so its value can move into the state.
        if (step.outputSlots.empty()) {
            state = std::move(results.front());
        } else {
            state = results.front();
        }
        // The state outlives the prediction, and so the input arrays it might read.
        state.ownStorage();
        state.type = type;
    }
    results.resize(step.outputSlots.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        conformToDeclaredType(results[i], step.outputTypes[i]);
        // Made mutable so a later step may reuse its storage.
        execution.slots[static_cast<std::size_t>(step.outputSlots[i])] = std::make_shared<Tensor>(std::move(results[i]));
    }
}

namespace {

bool isTrue(const Tensor& flag) {
    if (flag.count() != 1) throw OpError(fmt::format("a condition must be one value, not shape {}", shapeText(flag.shape)));
    return flag.floatAt(0) != 0.0f;
}

}  // namespace

void Program::runBlock(const ProgramBlock& block, const std::vector<TensorPtr>& parameters, Execution& execution) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) execution.slots[static_cast<std::size_t>(block.parameterSlots[i])] = parameters[i];
    runSteps(block.steps, execution);
}

void Program::runCondition(const ProgramStep& step, Execution& execution) const {
    const OpArguments arguments(step.arguments, execution.slots);
    const ProgramBlock& branch = step.blocks[isTrue(arguments.tensor("pred")) ? 0 : 1];
    runBlock(branch, {}, execution);
    for (std::size_t i = 0; i < step.outputSlots.size(); ++i) {
        execution.slots[static_cast<std::size_t>(step.outputSlots[i])] = execution.resolve(branch.outputs[i]);
    }
}

// The body runs while the condition, given the current loop values, holds.
void Program::runLoop(const ProgramStep& step, Execution& execution) const {
    std::vector<TensorPtr> values;
    for (const Binding& binding : step.arguments.at("loop_vars").values) values.push_back(execution.resolve(binding));
    const ProgramBlock& condition = step.blocks[0];
    const ProgramBlock& body = step.blocks[1];
    for (;;) {
        runBlock(condition, values, execution);
        if (!isTrue(*execution.resolve(condition.outputs.front()))) break;
        runBlock(body, values, execution);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = execution.resolve(body.outputs[i]);
    }
    for (std::size_t i = 0; i < step.outputSlots.size(); ++i) {
        execution.slots[static_cast<std::size_t>(step.outputSlots[i])] = values[i];
    }
}

}  // namespace platform::coreml
