#include "Platform/CoreML/Ops/ShapeOps.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/AxisLayout.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/Permute.hpp"
#include "Platform/CoreML/Ops/Storage.hpp"

namespace platform::coreml {

namespace {

Tensor withShape(Tensor x, Shape shape) {
    x.shape = std::move(shape);
    return x;
}

// -1 takes what is left; 0 keeps the input's dimension at that place.
std::vector<Tensor> reshape(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    Shape shape = arguments.integers("shape");
    int inferred = -1;
    std::int64_t known = 1;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 0 && i < x.shape.size() && x.count() != 0) shape[i] = x.shape[i];
        if (shape[i] == -1) {
            if (inferred >= 0) throw OpError("the new shape has more than one -1");
            inferred = static_cast<int>(i);
        } else if (shape[i] < 0) {
            throw OpError(fmt::format("the new shape {} has a negative dimension", shapeText(shape)));
        } else {
            known *= shape[i];
        }
    }
    if (inferred >= 0) shape[static_cast<std::size_t>(inferred)] = known == 0 ? 0 : x.count() / known;
    if (elementCount(shape) != x.count()) {
        throw OpError(fmt::format("shape {} cannot be reshaped to {}", shapeText(x.shape), shapeText(shape)));
    }
    return single(withShape(arguments.movableTensor("x"), shape));
}

std::vector<Tensor> transpose(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const std::vector<std::int64_t> given = arguments.integers("perm");
    if (static_cast<int>(given.size()) != x.rank()) {
        throw OpError(fmt::format("perm has {} entries for a tensor of rank {}", given.size(), x.rank()));
    }
    std::vector<int> perm;
    std::vector<bool> seen(given.size(), false);
    for (std::int64_t axis : given) {
        const int normalized = normalizeAxis(axis, x.rank());
        if (seen[static_cast<std::size_t>(normalized)]) throw OpError("perm repeats an axis");
        seen[static_cast<std::size_t>(normalized)] = true;
        perm.push_back(normalized);
    }
    return single(permute(x, perm));
}

std::vector<Tensor> expandDims(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const std::vector<std::int64_t> axes = arguments.integers("axes");
    const int rank = x.rank() + static_cast<int>(axes.size());
    std::vector<bool> inserted(static_cast<std::size_t>(rank), false);
    for (std::int64_t axis : axes) inserted[static_cast<std::size_t>(normalizeAxis(axis, rank))] = true;
    Shape shape;
    std::size_t next = 0;
    for (int d = 0; d < rank; ++d) shape.push_back(inserted[static_cast<std::size_t>(d)] ? 1 : x.shape.at(next++));
    return single(withShape(arguments.movableTensor("x"), shape));
}

std::vector<Tensor> squeeze(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    std::vector<bool> removed(x.shape.size(), false);
    if (arguments.has("axes")) {
        for (std::int64_t axis : arguments.integers("axes")) {
            const int normalized = normalizeAxis(axis, x.rank());
            if (x.shape[static_cast<std::size_t>(normalized)] != 1) {
                throw OpError(fmt::format("axis {} of shape {} is not 1", axis, shapeText(x.shape)));
            }
            removed[static_cast<std::size_t>(normalized)] = true;
        }
    } else {
        for (std::size_t d = 0; d < x.shape.size(); ++d) removed[d] = x.shape[d] == 1;
    }
    Shape shape;
    for (std::size_t d = 0; d < x.shape.size(); ++d) {
        if (!removed[d]) shape.push_back(x.shape[d]);
    }
    return single(withShape(arguments.movableTensor("x"), shape));
}

Tensor concatenate(const std::vector<const Tensor*>& values, int axis, bool interleave) {
    const Tensor& first = *values.front();
    Shape shape = first.shape;
    shape[static_cast<std::size_t>(axis)] = 0;
    for (const Tensor* value : values) {
        if (value->rank() != first.rank() || value->isFloat() != first.isFloat()) {
            throw OpError("the values to join differ in rank or type");
        }
        for (int d = 0; d < first.rank(); ++d) {
            if (d != axis && value->shape[static_cast<std::size_t>(d)] != first.shape[static_cast<std::size_t>(d)]) {
                throw OpError(fmt::format("shapes {} and {} differ outside axis {}", shapeText(first.shape),
                                          shapeText(value->shape), axis));
            }
        }
        if (interleave && value->shape != first.shape) throw OpError("interleaved values must all have one shape");
        shape[static_cast<std::size_t>(axis)] += value->shape[static_cast<std::size_t>(axis)];
    }
    Tensor out = makeLike(first, shape);
    const AxisLayout outLayout = layoutAround(shape, axis);
    const std::int64_t parts = static_cast<std::int64_t>(values.size());
    std::int64_t axisStart = 0;
    for (std::int64_t p = 0; p < parts; ++p) {
        const Tensor& value = *values[static_cast<std::size_t>(p)];
        const AxisLayout layout = layoutAround(value.shape, axis);
        withStorage(value, out, [&](const auto& in, auto& target) {
            for (std::int64_t o = 0; o < layout.outer; ++o) {
                for (std::int64_t k = 0; k < layout.axis; ++k) {
                    const std::int64_t outAxis = interleave ? k * parts + p : axisStart + k;
                    std::copy_n(in.begin() + (o * layout.axis + k) * layout.inner, layout.inner,
                                target.begin() + (o * outLayout.axis + outAxis) * outLayout.inner);
                }
            }
        });
        axisStart += layout.axis;
    }
    return out;
}

std::vector<Tensor> concat(const OpArguments& arguments) {
    const std::vector<const Tensor*> values = arguments.tensors("values");
    if (values.empty()) throw OpError("there is nothing to join");
    const int axis = normalizeAxis(arguments.integer("axis"), values.front()->rank());
    return single(concatenate(values, axis, arguments.flag("interleave", false)));
}

std::vector<Tensor> stack(const OpArguments& arguments) {
    const std::vector<const Tensor*> values = arguments.tensors("values");
    if (values.empty()) throw OpError("there is nothing to stack");
    const int axis = normalizeAxis(arguments.integer("axis", 0), values.front()->rank() + 1);
    std::vector<Tensor> expanded;
    for (const Tensor* value : values) {
        if (value->shape != values.front()->shape) throw OpError("stacked values must all have one shape");
        Shape shape = value->shape;
        shape.insert(shape.begin() + axis, 1);
        expanded.push_back(withShape(*value, shape));
    }
    std::vector<const Tensor*> pointers;
    for (const Tensor& value : expanded) pointers.push_back(&value);
    return single(concatenate(pointers, axis, false));
}

std::vector<Tensor> split(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const int axis = normalizeAxis(arguments.integer("axis"), x.rank());
    const std::int64_t length = x.shape[static_cast<std::size_t>(axis)];
    std::vector<std::int64_t> sizes;
    if (arguments.has("split_sizes")) {
        sizes = arguments.integers("split_sizes");
    } else {
        const std::int64_t parts = arguments.integer("num_splits");
        if (parts <= 0) throw OpError("num_splits must be positive");
        const std::int64_t each = (length + parts - 1) / parts;
        for (std::int64_t p = 0, left = length; p < parts; ++p, left -= each) sizes.push_back(std::min(each, left));
    }
    std::int64_t total = 0;
    for (std::int64_t size : sizes) total += size;
    if (total != length) throw OpError(fmt::format("split sizes add up to {}, but the axis is {} long", total, length));
    const AxisLayout layout = layoutAround(x.shape, axis);
    std::vector<Tensor> outputs;
    std::int64_t start = 0;
    for (std::int64_t size : sizes) {
        Shape shape = x.shape;
        shape[static_cast<std::size_t>(axis)] = size;
        Tensor out = makeLike(x, shape);
        withStorage(x, out, [&](const auto& in, auto& target) {
            for (std::int64_t o = 0; o < layout.outer; ++o) {
                std::copy_n(in.begin() + (o * layout.axis + start) * layout.inner, size * layout.inner,
                            target.begin() + o * size * layout.inner);
            }
        });
        outputs.push_back(std::move(out));
        start += size;
    }
    return outputs;
}

std::vector<Tensor> tile(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const std::vector<std::int64_t> reps = arguments.integers("reps");
    if (static_cast<int>(reps.size()) != x.rank()) throw OpError("reps must have one entry per dimension");
    Shape shape = x.shape;
    for (std::size_t d = 0; d < shape.size(); ++d) {
        if (reps[d] < 0) throw OpError("reps cannot be negative");
        shape[d] *= reps[d];
    }
    const std::vector<std::int64_t> strides = rowMajorStrides(x.shape);
    Tensor out = makeLike(x, shape);
    withStorage(x, out, [&](const auto& in, auto& target) {
        forEachCoordinate(shape, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
            std::int64_t offset = 0;
            for (std::size_t d = 0; d < at.size(); ++d) offset += (at[d] % x.shape[d]) * strides[d];
            target[static_cast<std::size_t>(i)] = in[static_cast<std::size_t>(offset)];
        });
    });
    return single(std::move(out));
}

// pad holds (before, after) pairs for the last dimensions.
std::vector<Tensor> pad(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const std::vector<std::int64_t> amounts = arguments.integers("pad");
    const std::string mode = arguments.text("mode", "constant");
    const float constant = arguments.number("constant_val", 0.0f);
    if (amounts.size() % 2 != 0 || static_cast<int>(amounts.size() / 2) > x.rank()) {
        throw OpError(fmt::format("pad has {} entries for a tensor of rank {}", amounts.size(), x.rank()));
    }
    if (mode != "constant" && mode != "reflect" && mode != "replicate") throw OpError(fmt::format("unknown pad mode '{}'", mode));
    const std::size_t firstPadded = x.shape.size() - amounts.size() / 2;
    std::vector<std::int64_t> before(x.shape.size(), 0);
    Shape shape = x.shape;
    for (std::size_t d = firstPadded; d < x.shape.size(); ++d) {
        const std::int64_t b = amounts[2 * (d - firstPadded)];
        const std::int64_t a = amounts[2 * (d - firstPadded) + 1];
        if (b < 0 || a < 0) throw OpError("pad amounts cannot be negative");
        if (mode == "reflect" && (b >= x.shape[d] || a >= x.shape[d])) throw OpError("reflect padding must be shorter than the dimension");
        if (mode == "replicate" && x.shape[d] == 0) throw OpError("cannot replicate an empty dimension");
        before[d] = b;
        shape[d] += b + a;
    }
    const std::vector<std::int64_t> strides = rowMajorStrides(x.shape);
    Tensor out = makeLike(x, shape);
    withStorage(x, out, [&](const auto& in, auto& target) {
        using Value = typename std::decay_t<decltype(target)>::value_type;
        forEachCoordinate(shape, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
            std::int64_t offset = 0;
            for (std::size_t d = 0; d < at.size(); ++d) {
                std::int64_t source = at[d] - before[d];
                const std::int64_t size = x.shape[d];
                if (source < 0 || source >= size) {
                    if (mode == "constant") {
                        target[static_cast<std::size_t>(i)] = static_cast<Value>(constant);
                        return;
                    }
                    if (mode == "reflect") source = source < 0 ? -source : 2 * (size - 1) - source;
                    if (mode == "replicate") source = std::clamp<std::int64_t>(source, 0, size - 1);
                }
                offset += source * strides[d];
            }
            target[static_cast<std::size_t>(i)] = in[static_cast<std::size_t>(offset)];
        });
    });
    return single(std::move(out));
}

std::vector<Tensor> shapeOf(const OpArguments& arguments) {
    return single(Tensor::fromInts(arguments.tensor("x").shape));
}

std::vector<Tensor> fill(const OpArguments& arguments) {
    const Shape shape = arguments.integers("shape");
    for (std::int64_t dimension : shape) {
        if (dimension < 0) throw OpError(fmt::format("cannot fill shape {}", shapeText(shape)));
    }
    const Tensor* value = arguments.optionalTensor("value");
    if (value != nullptr && value->count() != 1) throw OpError("value must be one number");
    Tensor out = Tensor::make(value != nullptr ? value->type : ElementType::fp32, shape);
    if (value != nullptr && value->isFloat()) {
        std::fill(out.floats.begin(), out.floats.end(), value->floats[0]);
    } else if (value != nullptr) {
        std::fill(out.ints.begin(), out.ints.end(), value->ints[0]);
    }
    return single(std::move(out));
}

std::vector<Tensor> range1d(const OpArguments& arguments) {
    const Tensor& end = arguments.tensor("end");
    const Tensor& start = arguments.tensor("start");
    const Tensor& step = arguments.tensor("step");
    const double first = start.floatAt(0);
    const double last = end.floatAt(0);
    const double increment = step.floatAt(0);
    if (increment == 0) throw OpError("step cannot be 0");
    const double span = std::ceil((last - first) / increment);
    if (!(span < 1e9)) throw OpError("the range is too long");
    const std::int64_t count = std::max<std::int64_t>(0, static_cast<std::int64_t>(span));
    const bool isFloat = end.isFloat() || start.isFloat() || step.isFloat();
    Tensor out = Tensor::make(isFloat ? ElementType::fp32 : ElementType::int32, {count});
    for (std::int64_t i = 0; i < count; ++i) {
        if (isFloat) {
            out.floats[static_cast<std::size_t>(i)] = static_cast<float>(first + static_cast<double>(i) * increment);
        } else {
            out.ints[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(start.intAt(0) + i * step.intAt(0));
        }
    }
    return single(std::move(out));
}

}  // namespace

void registerShapeOps(OpRegistry& registry) {
    registry.add("reshape", reshape);
    registry.add("transpose", transpose);
    registry.add("expand_dims", expandDims);
    registry.add("squeeze", squeeze);
    registry.add("concat", concat);
    registry.add("stack", stack);
    registry.add("split", split);
    registry.add("tile", tile);
    registry.add("pad", pad);
    registry.add("shape", shapeOf);
    registry.add("fill", fill);
    registry.add("range_1d", range1d);
}

}  // namespace platform::coreml
