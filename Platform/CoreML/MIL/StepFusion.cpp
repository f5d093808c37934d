#include "Platform/CoreML/MIL/StepFusion.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "Platform/CoreML/Ops/ConvolutionOps.hpp"
#include "Platform/CoreML/Ops/ElementwiseBinaryOps.hpp"
#include "Platform/CoreML/Ops/LinearOps.hpp"
#include "Platform/CoreML/Ops/NormalizationOps.hpp"

namespace platform::coreml {

namespace {

// Every slot a step reads, inside its nested blocks included.
void visitReads(const ProgramStep& step, const std::function<void(int)>& visit) {
    for (const auto& entry : step.arguments) {
        for (const Binding& binding : entry.second.values) {
            if (binding.slot >= 0) visit(binding.slot);
        }
    }
    for (const ProgramBlock& block : step.blocks) {
        for (const ProgramStep& inner : block.steps) visitReads(inner, visit);
        for (const Binding& binding : block.outputs) {
            if (binding.slot >= 0) visit(binding.slot);
        }
    }
}

// The single binding of argument `name`, or none.
std::optional<Binding> argument(const ProgramStep& step, const std::string& name) {
    const auto found = step.arguments.find(name);
    if (found == step.arguments.end() || found->second.values.size() != 1) return std::nullopt;
    return found->second.values.front();
}

// Absent, or given as a constant at load.
bool absentOrConstant(const ProgramStep& step, const std::string& name) {
    const auto found = step.arguments.find(name);
    if (found == step.arguments.end()) return true;
    return found->second.values.size() == 1 && found->second.values.front().constant != nullptr;
}

bool takesOnly(const ProgramStep& step, std::initializer_list<const char*> names) {
    for (const auto& entry : step.arguments) {
        bool known = false;
        for (const char* name : names) known = known || entry.first == name;
        if (!known) return false;
    }
    return true;
}

// A plain step of one result, with a kernel, writing no state.
bool isSimple(const ProgramStep& step, const char* type) {
    return step.type == type && step.kernel != nullptr && step.outputSlots.size() == 1 && step.stateSlot < 0 &&
           step.blocks.empty();
}

// gelu's mode when it is one linearGelu applies: EXACT or TANH_APPROXIMATION.
bool joinableGelu(const ProgramStep& gelu, int input) {
    const std::optional<Binding> x = argument(gelu, "x");
    if (!isSimple(gelu, "gelu") || !x || x->slot != input || !takesOnly(gelu, {"x", "mode"})) return false;
    const std::optional<Binding> mode = argument(gelu, "mode");
    if (!mode) return !gelu.arguments.count("mode");
    if (!mode->constant || !mode->constant->isString()) return false;
    return mode->constant->text == "EXACT" || mode->constant->text == "TANH_APPROXIMATION";
}

// A layer norm of `input` over its last axis, with constant parameters.
bool joinableNorm(const ProgramStep& norm, int input, std::size_t rank) {
    const std::optional<Binding> x = argument(norm, "x");
    const std::optional<Binding> axes = argument(norm, "axes");
    if (!isSimple(norm, "layer_norm") || !x || x->slot != input || !axes || !axes->constant || rank == 0 ||
        !takesOnly(norm, {"x", "axes", "gamma", "beta", "epsilon"})) {
        return false;
    }
    if (axes->constant->isString() || axes->constant->count() != 1) return false;
    const std::int64_t axis = axes->constant->intAt(0);
    return (axis == -1 || axis == static_cast<std::int64_t>(rank) - 1) && absentOrConstant(norm, "gamma") &&
           absentOrConstant(norm, "beta") && absentOrConstant(norm, "epsilon");
}

}  // namespace

StepFusion::StepFusion(std::vector<ProgramStep>& steps, const std::vector<ProgramOutput>& outputs)
    : steps_(steps), outputs_(outputs) {
    findReaders();
}

void StepFusion::findReaders() {
    readers_.clear();
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        visitReads(steps_[i], [&](int slot) { readers_[slot].push_back(i); });
    }
    for (const ProgramOutput& output : outputs_) readers_[output.binding.slot].push_back(steps_.size());
    joined_.assign(steps_.size(), false);
}

const std::vector<std::size_t>& StepFusion::readersOf(int slot) const {
    static const std::vector<std::size_t> none;
    const auto found = readers_.find(slot);
    return found == readers_.end() ? none : found->second;
}

ProgramStep* StepFusion::onlyReader(const ProgramStep& step) {
    if (step.outputSlots.size() != 1) return nullptr;
    const std::vector<std::size_t>& readers = readersOf(step.outputSlots.front());
    if (readers.size() != 1 || readers.front() >= steps_.size() || joined_[readers.front()]) return nullptr;
    return &steps_[readers.front()];
}

void StepFusion::removeJoined() {
    std::vector<ProgramStep> kept;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (!joined_[i]) kept.push_back(std::move(steps_[i]));
    }
    steps_ = std::move(kept);
    findReaders();
}

void StepFusion::joinActivations() {
    for (ProgramStep& product : steps_) {
        const bool linear = isSimple(product, "linear");
        if (!linear && !isSimple(product, "conv")) continue;
        ProgramStep* gelu = onlyReader(product);
        if (gelu == nullptr || !joinableGelu(*gelu, product.outputSlots.front())) continue;
        if (gelu->arguments.count("mode")) product.arguments["mode"] = gelu->arguments.at("mode");
        product.type += " + gelu";
        product.kernel = linear ? linearGelu : convGelu;
        product.outputSlots = gelu->outputSlots;
        product.outputTypes = gelu->outputTypes;
        joined_[static_cast<std::size_t>(gelu - steps_.data())] = true;
    }
    removeJoined();
}

// The sum takes the two products' operands and computes both itself.
void StepFusion::joinProductSums() {
    for (ProgramStep& sum : steps_) {
        if (!isSimple(sum, "add") || !takesOnly(sum, {"x", "y"}) || !argument(sum, "x") || !argument(sum, "y")) continue;
        const ValueType& type = sum.outputTypes.front();
        if (!type.isTensor || !isFloatType(type.element)) continue;
        ProgramStep* products[2] = {producerOf(argument(sum, "x")->slot), producerOf(argument(sum, "y")->slot)};
        bool joinable = products[0] != nullptr && products[1] != nullptr && products[0] != products[1];
        for (ProgramStep* product : products) {
            joinable = joinable && isSimple(*product, "mul") && takesOnly(*product, {"x", "y"}) && argument(*product, "x") &&
                       argument(*product, "y") && isFloatType(product->outputTypes.front().element) &&
                       onlyReader(*product) == &sum;
        }
        if (!joinable) continue;
        BoundArguments arguments;
        arguments["a"] = products[0]->arguments.at("x");
        arguments["b"] = products[0]->arguments.at("y");
        arguments["c"] = products[1]->arguments.at("x");
        arguments["d"] = products[1]->arguments.at("y");
        sum.arguments = std::move(arguments);
        sum.type = "mul + mul + add";
        sum.kernel = sumOfProducts;
        for (ProgramStep* product : products) joined_[static_cast<std::size_t>(product - steps_.data())] = true;
    }
    removeJoined();
}

ProgramStep* StepFusion::producerOf(int slot) {
    for (ProgramStep& step : steps_) {
        if (std::find(step.outputSlots.begin(), step.outputSlots.end(), slot) != step.outputSlots.end()) return &step;
    }
    return nullptr;
}

// The norm moves up to the sum: it reads only the sum and constants, which
// are there already, and the sum's other readers read it as before.
void StepFusion::joinSumsAndNorms() {
    for (ProgramStep& sum : steps_) {
        if (!isSimple(sum, "add") || !takesOnly(sum, {"x", "y"}) || !argument(sum, "x") || !argument(sum, "y")) continue;
        const ValueType& type = sum.outputTypes.front();
        if (!type.isTensor || !isFloatType(type.element)) continue;
        ProgramStep* norm = nullptr;
        for (std::size_t reader : readersOf(sum.outputSlots.front())) {
            if (reader < steps_.size() && !joined_[reader] && joinableNorm(steps_[reader], sum.outputSlots.front(), type.shape.size())) {
                norm = &steps_[reader];
                break;
            }
        }
        if (norm == nullptr) continue;
        for (const char* name : {"gamma", "beta", "epsilon"}) {
            if (norm->arguments.count(name)) sum.arguments[name] = norm->arguments.at(name);
        }
        sum.type = "add + layer_norm";
        sum.kernel = addLayerNorm;
        sum.outputSlots.push_back(norm->outputSlots.front());
        sum.outputTypes.push_back(norm->outputTypes.front());
        joined_[static_cast<std::size_t>(norm - steps_.data())] = true;
    }
    removeJoined();
}

}  // namespace platform::coreml
