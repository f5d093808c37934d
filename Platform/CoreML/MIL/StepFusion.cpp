#include "Platform/CoreML/MIL/StepFusion.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "Platform/CoreML/Ops/AttentionOps.hpp"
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

// A step that only relabels or slices `slot` (its x), its other arguments
// constant: reshape, expand_dims and squeeze, and with `slices` also
// slice_by_index and slice_by_size.
bool viewsOnly(const ProgramStep& step, int slot, bool slices) {
    const bool shapeOnly = step.type == "reshape" || step.type == "expand_dims" || step.type == "squeeze";
    const bool slicing = slices && (step.type == "slice_by_index" || step.type == "slice_by_size");
    const std::optional<Binding> x = argument(step, "x");
    if ((!shapeOnly && !slicing) || step.kernel == nullptr || step.outputSlots.size() != 1 || step.stateSlot >= 0 ||
        !step.blocks.empty() || !x || x->slot != slot || usesOf(step, slot) != 1) {
        return false;
    }
    for (const auto& entry : step.arguments) {
        for (const Binding& binding : entry.second.values) {
            if (entry.first != "x" && !binding.constant) return false;
        }
    }
    return true;
}

bool isStatic(const Shape& shape) {
    return std::all_of(shape.begin(), shape.end(), [](std::int64_t d) { return d >= 0; });
}

// One value a position of `blended`: [1, ..., 1, S], of no higher rank.
bool alongPositions(const Shape& shape, const Shape& blended) {
    if (shape.empty() || shape.size() > blended.size() || shape.back() != blended.back()) return false;
    return std::all_of(shape.begin(), shape.end() - 1, [](std::int64_t d) { return d == 1; });
}

// `blended` with one position: a column of the cache.
bool isColumn(const Shape& shape, const Shape& blended) {
    return shape.size() == blended.size() && shape.back() == 1 && std::equal(shape.begin(), shape.end() - 1, blended.begin());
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

void StepFusion::joinCacheBlends(std::vector<ProgramInput>& inputs) {
    for (ProgramInput& input : inputs) {
        if (input.type.isState || !input.type.isTensor || input.type.element != ElementType::fp16) continue;
        const std::optional<std::vector<CacheBlend>> blends = cacheBlends(input.slot, inputs);
        if (!blends || blends->empty()) continue;
        for (const CacheBlend& blend : *blends) joinCacheBlend(blend);
        input.keptInHalves = true;
    }
    removeJoined();
}

std::optional<std::vector<StepFusion::CacheBlend>> StepFusion::cacheBlends(int input, const std::vector<ProgramInput>& inputs) {
    std::vector<CacheBlend> blends;
    std::vector<int> views{input};  // the input and what views of it the steps make
    for (std::size_t i = 0; i < views.size(); ++i) {
        for (std::size_t reader : readersOf(views[i])) {
            if (reader >= steps_.size() || joined_[reader]) return std::nullopt;
            const ProgramStep& step = steps_[reader];
            if (viewsOnly(step, views[i], true)) {
                views.push_back(step.outputSlots.front());
                continue;
            }
            std::optional<CacheBlend> blend = blendOf(step, views[i], inputs);
            if (!blend) return std::nullopt;
            blend->blend = reader;
            if (!findAttention(*blend)) return std::nullopt;
            blends.push_back(std::move(*blend));
        }
    }
    return blends;
}

// old·kept + column·fresh, with old `old`, kept and fresh one value a
// position and column one position of old's shape.
std::optional<StepFusion::CacheBlend> StepFusion::blendOf(const ProgramStep& step, int old,
                                                          const std::vector<ProgramInput>& inputs) {
    if (step.kernel != sumOfProducts || step.outputSlots.size() != 1 || step.stateSlot >= 0 || usesOf(step, old) != 1) {
        return std::nullopt;
    }
    const Shape& blended = step.outputTypes.front().shape;
    if (blended.empty() || !isStatic(blended) || blended.back() < 2) return std::nullopt;
    Binding operands[4];
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        const std::optional<Binding> operand = argument(step, names[i]);
        if (!operand) return std::nullopt;
        operands[i] = *operand;
    }
    int at = 0;
    while (operands[at].slot != old) ++at;
    // old's partner is kept; of the other product, one is the column, the other fresh.
    CacheBlend blend;
    blend.old = operands[at];
    blend.kept = operands[at ^ 1];
    blend.column = operands[(at ^ 2) & 2];
    blend.fresh = operands[((at ^ 2) & 2) + 1];
    const std::optional<Shape> oldShape = staticShape(blend.old, inputs);
    const std::optional<Shape> kept = staticShape(blend.kept, inputs);
    std::optional<Shape> column = staticShape(blend.column, inputs);
    std::optional<Shape> fresh = staticShape(blend.fresh, inputs);
    if (column && fresh && alongPositions(*column, blended)) {
        std::swap(blend.column, blend.fresh);
        std::swap(column, fresh);
    }
    if (!oldShape || *oldShape != blended || !kept || !alongPositions(*kept, blended) || !column ||
        !isColumn(*column, blended) || !fresh || !alongPositions(*fresh, blended)) {
        return std::nullopt;
    }
    return blend;
}

// The single-query attention the blend's result is read by, through
// reshapes that keep the positions last, as its turned keys or values.
bool StepFusion::findAttention(CacheBlend& blend) {
    const ProgramStep* step = &steps_[blend.blend];
    const std::int64_t positions = step->outputTypes.front().shape.back();
    for (;;) {
        const int slot = step->outputSlots.front();
        const std::vector<std::size_t>& readers = readersOf(slot);
        if (readers.size() != 1 || readers.front() >= steps_.size() || joined_[readers.front()]) return false;
        const ProgramStep& reader = steps_[readers.front()];
        blend.shape = step->outputTypes.front().shape;
        if (viewsOnly(reader, slot, false)) {
            const Shape& shape = reader.outputTypes.front().shape;
            if (shape.empty() || !isStatic(shape) || shape.back() != positions) return false;
            blend.reshapes.push_back(readers.front());
            step = &reader;
            continue;
        }
        const std::optional<Binding> key = argument(reader, "key");
        const std::optional<Binding> value = argument(reader, "value");
        if (reader.kernel != fusedAttention || !answersOneQuery(reader) || usesOf(reader, slot) != 1 || !key || !value) return false;
        blend.asKey = key->slot == slot;
        const std::optional<Binding> turned = argument(reader, blend.asKey ? "keys_turned" : "values_turned");
        if ((!blend.asKey && value->slot != slot) || !turned || !turned->constant || turned->constant->intAt(0) == 0) return false;
        blend.attention = readers.front();
        return true;
    }
}

void StepFusion::joinCacheBlend(const CacheBlend& blend) {
    ProgramStep& attention = steps_[blend.attention];
    const std::string name = blend.asKey ? "key" : "value";
    attention.arguments[name].values = {blend.old};
    attention.arguments[name + "_kept"].values = {blend.kept};
    attention.arguments[name + "_column"].values = {blend.column};
    attention.arguments[name + "_fresh"].values = {blend.fresh};
    attention.arguments[name + "_shape"].values = {Binding{-1, std::make_shared<const Tensor>(Tensor::fromInts(blend.shape))}};
    attention.type = "attention over a blended cache";
    joined_[blend.blend] = true;
    for (std::size_t reshape : blend.reshapes) joined_[reshape] = true;
}

std::optional<Shape> StepFusion::staticShape(const Binding& binding, const std::vector<ProgramInput>& inputs) {
    std::optional<Shape> shape;
    if (binding.constant) {
        shape = binding.constant->shape;
    } else if (const ProgramStep* producer = producerOf(binding.slot)) {
        const auto at = std::find(producer->outputSlots.begin(), producer->outputSlots.end(), binding.slot);
        shape = producer->outputTypes[static_cast<std::size_t>(at - producer->outputSlots.begin())].shape;
    } else {
        for (const ProgramInput& input : inputs) {
            if (input.slot == binding.slot) shape = input.type.shape;
        }
    }
    if (shape && !isStatic(*shape)) return std::nullopt;
    return shape;
}

}  // namespace platform::coreml
