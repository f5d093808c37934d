#include "Platform/CoreML/Ops/SequenceOps.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/AxisLayout.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/Storage.hpp"

namespace platform::coreml {

namespace {

// The k largest (or smallest) values along an axis and their indices; ties
// keep the earlier index first.
std::vector<Tensor> topk(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const int axis = normalizeAxis(arguments.integer("axis", -1), x.rank());
    const std::int64_t k = arguments.integer("k", 1);
    const bool ascending = arguments.flag("ascending", false);
    const AxisLayout layout = layoutAround(x.shape, axis);
    if (k < 0 || k > layout.axis) throw OpError(fmt::format("k = {} is outside 0 to {}", k, layout.axis));
    Shape shape = x.shape;
    shape[static_cast<std::size_t>(axis)] = k;
    Tensor values = makeLike(x, shape);
    Tensor indices = Tensor::makeInt(ElementType::int32, shape);
    std::vector<std::int64_t> order(static_cast<std::size_t>(layout.axis));
    for (std::int64_t o = 0; o < layout.outer; ++o) {
        for (std::int64_t i = 0; i < layout.inner; ++i) {
            auto at = [&](std::int64_t a) { return x.floatAt((o * layout.axis + a) * layout.inner + i); };
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
                return ascending ? at(a) < at(b) : at(a) > at(b);
            });
            for (std::int64_t r = 0; r < k; ++r) {
                const std::size_t target = static_cast<std::size_t>((o * k + r) * layout.inner + i);
                const std::int64_t source = (o * layout.axis + order[static_cast<std::size_t>(r)]) * layout.inner + i;
                if (x.isFloat()) values.floats[target] = x.floats[static_cast<std::size_t>(source)];
                else values.ints[target] = x.ints[static_cast<std::size_t>(source)];
                indices.ints[target] = static_cast<std::int32_t>(order[static_cast<std::size_t>(r)]);
            }
        }
    }
    // Both are given; a program that declares only the values takes the first.
    std::vector<Tensor> results;
    results.push_back(std::move(values));
    results.push_back(std::move(indices));
    return results;
}

std::vector<Tensor> cumsum(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const int axis = normalizeAxis(arguments.integer("axis", 0), x.rank());
    const bool exclusive = arguments.flag("exclusive", false);
    const bool reverse = arguments.flag("reverse", false);
    const AxisLayout layout = layoutAround(x.shape, axis);
    Tensor out = makeLike(x, x.shape);
    withStorage(x, out, [&](const auto& in, auto& target) {
        using Value = typename std::decay_t<decltype(target)>::value_type;
        for (std::int64_t o = 0; o < layout.outer; ++o) {
            for (std::int64_t i = 0; i < layout.inner; ++i) {
                double running = 0;
                for (std::int64_t step = 0; step < layout.axis; ++step) {
                    const std::int64_t a = reverse ? layout.axis - 1 - step : step;
                    const std::size_t at = static_cast<std::size_t>((o * layout.axis + a) * layout.inner + i);
                    if (exclusive) {
                        target[at] = static_cast<Value>(running);
                        running += in[at];
                    } else {
                        running += in[at];
                        target[at] = static_cast<Value>(running);
                    }
                }
            }
        }
    });
    return single(std::move(out));
}

// Keeps, in each matrix of the last two dimensions, the `lower` diagonals
// below and `upper` above the main one (negative: all of them).
std::vector<Tensor> bandPart(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    if (x.rank() < 2) throw OpError("band_part needs a tensor of rank 2 or more");
    const std::int64_t lower = arguments.integer("lower", -1);
    const std::int64_t upper = arguments.integer("upper", -1);
    const std::int64_t rows = x.shape[x.shape.size() - 2];
    const std::int64_t columns = x.shape.back();
    Tensor out = x;
    for (std::int64_t i = 0; i < x.count(); ++i) {
        const std::int64_t column = i % columns;
        const std::int64_t row = (i / columns) % rows;
        const bool keep = (lower < 0 || row - column <= lower) && (upper < 0 || column - row <= upper);
        if (keep) continue;
        if (out.isFloat()) out.floats[static_cast<std::size_t>(i)] = 0;
        else out.ints[static_cast<std::size_t>(i)] = 0;
    }
    return single(std::move(out));
}

std::vector<Tensor> oneHot(const OpArguments& arguments) {
    const Tensor& indices = arguments.tensor("indices");
    const std::int64_t depth = arguments.integer("one_hot_vector_size");
    const int axis = normalizeAxis(arguments.integer("axis", -1), indices.rank() + 1);
    const Tensor* on = arguments.optionalTensor("on_value");
    const Tensor* off = arguments.optionalTensor("off_value");
    if (depth < 0) throw OpError("one_hot_vector_size cannot be negative");
    const bool isFloat = (on != nullptr && on->isFloat()) || (off != nullptr && off->isFloat());
    const float onValue = on != nullptr ? on->floatAt(0) : 1.0f;
    const float offValue = off != nullptr ? off->floatAt(0) : 0.0f;
    Shape shape = indices.shape;
    shape.insert(shape.begin() + axis, depth);
    Tensor out = Tensor::make(isFloat ? (on != nullptr && on->isFloat() ? on->type : off->type) : ElementType::int32, shape);
    const AxisLayout layout = layoutAround(shape, axis);
    for (std::int64_t o = 0; o < layout.outer; ++o) {
        for (std::int64_t i = 0; i < layout.inner; ++i) {
            const std::int64_t hot = indices.intAt(o * layout.inner + i);
            for (std::int64_t d = 0; d < depth; ++d) {
                const float value = d == hot ? onValue : offValue;
                const std::size_t at = static_cast<std::size_t>((o * depth + d) * layout.inner + i);
                if (isFloat) out.floats[at] = value;
                else out.ints[at] = static_cast<std::int32_t>(value);
            }
        }
    }
    return single(std::move(out));
}

// Boxes as [center x, center y, width, height].
double overlap(const float* a, const float* b) {
    const double width = std::min(a[0] + a[2] / 2.0, b[0] + b[2] / 2.0) - std::max(a[0] - a[2] / 2.0, b[0] - b[2] / 2.0);
    const double height = std::min(a[1] + a[3] / 2.0, b[1] + b[3] / 2.0) - std::max(a[1] - a[3] / 2.0, b[1] - b[3] / 2.0);
    if (width <= 0 || height <= 0) return 0;
    const double shared = width * height;
    const double total = static_cast<double>(a[2]) * a[3] + static_cast<double>(b[2]) * b[3] - shared;
    return total > 0 ? shared / total : 0;
}

// boxes [batch, n, 4] and scores [batch, n, classes]. Boxes are taken by their
// best class score, highest first; a box overlapping one already taken by
// more than iou_threshold (of the same best class, with per-class
// suppression) is dropped. Returns the kept boxes, their scores and indices
// (padded with zeros and -1 up to max_boxes) and how many were kept.
std::vector<Tensor> nonMaximumSuppression(const OpArguments& arguments) {
    const Tensor& boxes = arguments.tensor("boxes");
    const Tensor& scores = arguments.tensor("scores");
    if (boxes.rank() != 3 || boxes.shape[2] != 4 || scores.rank() != 3 || scores.shape[0] != boxes.shape[0] ||
        scores.shape[1] != boxes.shape[1] || !boxes.isFloat() || !scores.isFloat()) {
        throw OpError(fmt::format("boxes {} and scores {} are not [batch, n, 4] and [batch, n, classes]",
                                  shapeText(boxes.shape), shapeText(scores.shape)));
    }
    const float iouThreshold = arguments.number("iou_threshold", 0.5f);
    const float scoreThreshold = arguments.number("score_threshold", -INFINITY);
    const std::int64_t maxBoxes = arguments.integer("max_boxes");
    const bool perClass = arguments.flag("per_class_suppression", false);
    const std::int64_t batch = boxes.shape[0], count = boxes.shape[1], classes = scores.shape[2];
    if (maxBoxes < 0) throw OpError("max_boxes cannot be negative");
    Tensor keptBoxes = Tensor::makeFloat(boxes.type, {batch, maxBoxes, 4});
    Tensor keptScores = Tensor::makeFloat(scores.type, {batch, maxBoxes, classes});
    Tensor keptIndices = Tensor::makeInt(ElementType::int32, {batch, maxBoxes});
    Tensor keptCount = Tensor::makeInt(ElementType::int32, {batch});
    std::fill(keptIndices.ints.begin(), keptIndices.ints.end(), -1);
    for (std::int64_t b = 0; b < batch; ++b) {
        const float* boxRows = boxes.floats.data() + b * count * 4;
        const float* scoreRows = scores.floats.data() + b * count * classes;
        std::vector<float> best(static_cast<std::size_t>(count));
        std::vector<std::int64_t> bestClass(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            const float* row = scoreRows + i * classes;
            const float* top = std::max_element(row, row + classes);
            best[static_cast<std::size_t>(i)] = classes ? *top : -INFINITY;
            bestClass[static_cast<std::size_t>(i)] = top - row;
        }
        std::vector<std::int64_t> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::int64_t x, std::int64_t y) {
            return best[static_cast<std::size_t>(x)] > best[static_cast<std::size_t>(y)];
        });
        std::vector<std::int64_t> kept;
        for (std::int64_t candidate : order) {
            if (static_cast<std::int64_t>(kept.size()) == maxBoxes) break;
            if (!(best[static_cast<std::size_t>(candidate)] > scoreThreshold)) break;
            const bool suppressed = std::any_of(kept.begin(), kept.end(), [&](std::int64_t other) {
                const bool sameClass = !perClass || bestClass[static_cast<std::size_t>(other)] == bestClass[static_cast<std::size_t>(candidate)];
                return sameClass && overlap(boxRows + other * 4, boxRows + candidate * 4) > iouThreshold;
            });
            if (!suppressed) kept.push_back(candidate);
        }
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::int64_t slot = b * maxBoxes + static_cast<std::int64_t>(k);
            std::copy_n(boxRows + kept[k] * 4, 4, keptBoxes.floats.begin() + slot * 4);
            std::copy_n(scoreRows + kept[k] * classes, classes, keptScores.floats.begin() + slot * classes);
            keptIndices.ints[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(kept[k]);
        }
        keptCount.ints[static_cast<std::size_t>(b)] = static_cast<std::int32_t>(kept.size());
    }
    std::vector<Tensor> results;
    results.push_back(std::move(keptBoxes));
    results.push_back(std::move(keptScores));
    results.push_back(std::move(keptIndices));
    results.push_back(std::move(keptCount));
    return results;
}

}  // namespace

void registerSequenceOps(OpRegistry& registry) {
    registry.add("topk", topk);
    registry.add("cumsum", cumsum);
    registry.add("band_part", bandPart);
    registry.add("one_hot", oneHot);
    registry.add("non_maximum_suppression", nonMaximumSuppression);
}

}  // namespace platform::coreml
