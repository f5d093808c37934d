#include "Platform/CoreML/Ops/ImageSamplingOps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/AxisLayout.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/SamplingGrid.hpp"

namespace platform::coreml {

namespace {

// One [height, width] plane of an image.
struct Plane {
    const float* values;
    std::int64_t height;
    std::int64_t width;

    float at(std::int64_t row, std::int64_t column) const { return values[row * width + column]; }
    bool inside(std::int64_t row, std::int64_t column) const { return row >= 0 && row < height && column >= 0 && column < width; }
};

const Tensor& batchedImage(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat() || x.rank() != 4) {
        throw OpError(fmt::format("it needs a floating-point image of shape [batch, channels, height, width], not {}", shapeText(x.shape)));
    }
    return x;
}

Plane planeOf(const Tensor& x, std::int64_t batch, std::int64_t channel) {
    const std::int64_t height = x.shape[2], width = x.shape[3];
    return Plane{x.floats.data() + (batch * x.shape[1] + channel) * height * width, height, width};
}

// --- crop_resize

// A box in pixel coordinates: rows from start to end, and columns.
struct Box {
    double rowStart, rowEnd, columnStart, columnEnd;
};

Box boxFrom(const float* coordinates, const std::string& mode) {
    const double a = coordinates[0], b = coordinates[1], c = coordinates[2], d = coordinates[3];
    if (mode == "CORNERS_HEIGHT_FIRST") return Box{a, c, b, d};
    if (mode == "CORNERS_WIDTH_FIRST") return Box{b, d, a, c};
    if (mode == "CENTER_SIZE_HEIGHT_FIRST") return Box{a - c / 2, a + c / 2, b - d / 2, b + d / 2};
    if (mode == "CENTER_SIZE_WIDTH_FIRST") return Box{b - d / 2, b + d / 2, a - c / 2, a + c / 2};
    throw OpError(fmt::format("unknown box_coordinate_mode '{}'", mode));
}

// Bilinear between the neighbouring pixels; a point outside the image takes `pad`.
float sampleInside(const Plane& plane, double row, double column, float pad) {
    if (!(row >= 0 && row <= static_cast<double>(plane.height - 1) && column >= 0 && column <= static_cast<double>(plane.width - 1))) {
        return pad;
    }
    const auto r0 = static_cast<std::int64_t>(std::floor(row));
    const auto c0 = static_cast<std::int64_t>(std::floor(column));
    const std::int64_t r1 = std::min(r0 + 1, plane.height - 1), c1 = std::min(c0 + 1, plane.width - 1);
    const double fr = row - static_cast<double>(r0), fc = column - static_cast<double>(c0);
    const double top = plane.at(r0, c0) * (1 - fc) + plane.at(r0, c1) * fc;
    const double bottom = plane.at(r1, c0) * (1 - fc) + plane.at(r1, c1) * fc;
    return static_cast<float>(top * (1 - fr) + bottom * fr);
}

// Each box (4 coordinates, or a batch index and 4) is sampled on a grid of
// target_height × target_width, laid over the box as resize_bilinear lays
// its grid over a whole image: [boxes, batch (or 1), channels, height, width].
std::vector<Tensor> cropResize(const OpArguments& arguments) {
    const Tensor& x = batchedImage(arguments);
    const Tensor& roi = arguments.tensor("roi");
    const std::vector<float> roiValues = roi.toFloats();
    const std::int64_t boxes = roi.rank() > 0 ? roi.shape.front() : 0;
    const std::int64_t perBox = boxes > 0 ? roi.count() / boxes : 0;
    if (roi.isString() || (perBox != 4 && perBox != 5) || perBox * boxes != roi.count()) {
        throw OpError(fmt::format("roi must hold 4 or 5 coordinates for each box, not shape {}", shapeText(roi.shape)));
    }
    const std::int64_t targetHeight = arguments.integer("target_height", 1), targetWidth = arguments.integer("target_width", 1);
    if (targetHeight < 1 || targetWidth < 1) throw OpError("target sizes must be positive");
    const bool normalized = arguments.flag("normalized_coordinates", false);
    const double scale = arguments.number("spatial_scale", 1.0f);
    const std::string boxMode = arguments.text("box_coordinate_mode", "CORNERS_HEIGHT_FIRST");
    const std::string samplingMode = arguments.text("sampling_mode", "DEFAULT");
    const float pad = arguments.number("pad_value", 0.0f);
    const std::int64_t batch = x.shape[0], channels = x.shape[1], height = x.shape[2], width = x.shape[3];
    const std::int64_t perBatch = perBox == 5 ? 1 : batch;
    Tensor out = Tensor::makeUnfilled(x.type, {boxes, perBatch, channels, targetHeight, targetWidth});
    float* target = out.floats.data();
    for (std::int64_t n = 0; n < boxes; ++n) {
        const float* coordinates = roiValues.data() + n * perBox;
        Box box = boxFrom(coordinates + (perBox - 4), boxMode);
        const double rowScale = scale * (normalized ? static_cast<double>(height - 1) : 1.0);
        const double columnScale = scale * (normalized ? static_cast<double>(width - 1) : 1.0);
        box = Box{box.rowStart * rowScale, box.rowEnd * rowScale, box.columnStart * columnScale, box.columnEnd * columnScale};
        std::vector<double> rows = samplingGrid(samplingMode, box.rowEnd - box.rowStart, targetHeight);
        std::vector<double> columns = samplingGrid(samplingMode, box.columnEnd - box.columnStart, targetWidth);
        for (double& row : rows) row += box.rowStart;
        for (double& column : columns) column += box.columnStart;
        if (perBox == 5 && !(coordinates[0] >= 0 && coordinates[0] < static_cast<float>(batch) && coordinates[0] == std::floor(coordinates[0]))) {
            throw OpError(fmt::format("box {} names batch {}, outside a batch of {}", n, coordinates[0], batch));
        }
        const std::int64_t firstBatch = perBox == 5 ? static_cast<std::int64_t>(coordinates[0]) : 0;
        for (std::int64_t b = firstBatch; b < firstBatch + perBatch; ++b) {
            for (std::int64_t c = 0; c < channels; ++c) {
                const Plane plane = planeOf(x, b, c);
                for (double row : rows) {
                    for (double column : columns) *target++ = sampleInside(plane, row, column, pad);
                }
            }
        }
    }
    return single(std::move(out));
}

// --- resample and affine

// How coordinates name points of the input and what lies outside it.
struct Sampling {
    bool bilinear = true;
    std::string padding = "constant";
    float padValue = 0;
    std::string coordinates = "normalized_minus_one_to_one";
    bool alignCorners = false;
};

Sampling samplingFrom(const OpArguments& arguments, const std::string& defaultCoordinates) {
    Sampling sampling;
    const std::string mode = arguments.text("sampling_mode", "bilinear");
    if (mode != "bilinear" && mode != "nearest") throw OpError(fmt::format("unknown sampling_mode '{}'", mode));
    sampling.bilinear = mode == "bilinear";
    sampling.padding = arguments.text("padding_mode", "constant");
    if (sampling.padding != "constant" && sampling.padding != "border" && sampling.padding != "reflection") {
        throw OpError(fmt::format("unknown padding_mode '{}'", sampling.padding));
    }
    sampling.padValue = arguments.number("padding_value", 0.0f);
    sampling.coordinates = arguments.text("coordinates_mode", defaultCoordinates);
    if (sampling.coordinates != "unnormalized" && sampling.coordinates != "normalized_minus_one_to_one" &&
        sampling.coordinates != "normalized_zero_to_one") {
        throw OpError(fmt::format("unknown coordinates_mode '{}'", sampling.coordinates));
    }
    sampling.alignCorners = arguments.flag("align_corners", false);
    return sampling;
}

// A coordinate in pixels: align_corners puts the ends of the normalized
// range on the centres of the outer pixels, else on their outer edges.
double toPixels(double value, std::int64_t size, const Sampling& sampling) {
    const double n = static_cast<double>(size);
    if (sampling.coordinates == "normalized_minus_one_to_one") {
        return sampling.alignCorners ? (value + 1) / 2 * (n - 1) : ((value + 1) * n - 1) / 2;
    }
    if (sampling.coordinates == "normalized_zero_to_one") return sampling.alignCorners ? value * (n - 1) : value * n - 0.5;
    return value;
}

// Folds a pixel coordinate back into the image, mirrored at the outer pixel
// centres (align_corners) or edges.
double reflect(double value, std::int64_t size, bool alignCorners) {
    const double low = alignCorners ? 0.0 : -0.5;
    const double span = alignCorners ? static_cast<double>(size - 1) : static_cast<double>(size);
    if (span <= 0) return 0;
    const double distance = std::fabs(value - low);
    const double within = std::fmod(distance, span);
    const bool mirrored = std::fmod(std::floor(distance / span), 2.0) == 1.0;
    return mirrored ? span - within + low : within + low;
}

double padded(double value, std::int64_t size, const Sampling& sampling) {
    if (sampling.padding == "border") return std::clamp(value, 0.0, static_cast<double>(size - 1));
    if (sampling.padding == "reflection") return std::clamp(reflect(value, size, sampling.alignCorners), 0.0, static_cast<double>(size - 1));
    return value;
}

// The plane's value at a point given as (x, y) coordinates. Pixels beyond
// the image count as padding_value for constant padding; border and
// reflection move the point inside first.
float samplePoint(const Plane& plane, double x, double y, const Sampling& sampling) {
    double column = padded(toPixels(x, plane.width, sampling), plane.width, sampling);
    double row = padded(toPixels(y, plane.height, sampling), plane.height, sampling);
    if (std::isnan(column) || std::isnan(row)) return std::numeric_limits<float>::quiet_NaN();
    // Far outside, every neighbour is padding already; kept near so the pixel indices stay in range.
    column = std::clamp(column, -2.0, static_cast<double>(plane.width + 1));
    row = std::clamp(row, -2.0, static_cast<double>(plane.height + 1));
    const float outside = sampling.padding == "constant" ? sampling.padValue : 0.0f;
    const auto pixel = [&](std::int64_t r, std::int64_t c) { return plane.inside(r, c) ? plane.at(r, c) : outside; };
    if (!sampling.bilinear) return pixel(static_cast<std::int64_t>(std::nearbyint(row)), static_cast<std::int64_t>(std::nearbyint(column)));
    const auto r0 = static_cast<std::int64_t>(std::floor(row));
    const auto c0 = static_cast<std::int64_t>(std::floor(column));
    const double fr = row - static_cast<double>(r0), fc = column - static_cast<double>(c0);
    const double top = pixel(r0, c0) * (1 - fc) + pixel(r0, c0 + 1) * fc;
    const double bottom = pixel(r0 + 1, c0) * (1 - fc) + pixel(r0 + 1, c0 + 1) * fc;
    return static_cast<float>(top * (1 - fr) + bottom * fr);
}

// coordinates [batch, height, width, 2] hold the (x, y) point each output
// pixel takes: [batch, channels, height, width].
std::vector<Tensor> resample(const OpArguments& arguments) {
    const Tensor& x = batchedImage(arguments);
    const Tensor& coordinates = arguments.tensor("coordinates");
    if (!coordinates.isFloat() || coordinates.rank() != 4 || coordinates.shape[0] != x.shape[0] || coordinates.shape[3] != 2) {
        throw OpError(fmt::format("coordinates must be [batch, height, width, 2] for an image of shape {}, not {}", shapeText(x.shape),
                                  shapeText(coordinates.shape)));
    }
    const Sampling sampling = samplingFrom(arguments, "unnormalized");
    const std::int64_t batch = x.shape[0], channels = x.shape[1];
    const std::int64_t points = coordinates.shape[1] * coordinates.shape[2];
    Tensor out = Tensor::makeUnfilled(x.type, {batch, channels, coordinates.shape[1], coordinates.shape[2]});
    for (std::int64_t b = 0; b < batch; ++b) {
        const float* where = coordinates.floats.data() + b * points * 2;
        for (std::int64_t c = 0; c < channels; ++c) {
            const Plane plane = planeOf(x, b, c);
            float* target = out.floats.data() + (b * channels + c) * points;
            for (std::int64_t p = 0; p < points; ++p) target[p] = samplePoint(plane, where[2 * p], where[2 * p + 1], sampling);
        }
    }
    return single(std::move(out));
}

// A position of an output of `size` pixels on the [-1, 1] range.
double normalizedPosition(std::int64_t index, std::int64_t size, bool alignCorners) {
    const double i = static_cast<double>(index), n = static_cast<double>(size);
    if (alignCorners) return size == 1 ? 0.0 : -1 + 2 * i / (n - 1);
    return (2 * i + 1) / n - 1;
}

// Each output point (x, y) on the [-1, 1] range reads the input at
// (a0·x + a1·y + a2, b0·x + b1·y + b2); transform_matrix holds one
// [a0, a1, a2, b0, b1, b2] for the batch or one for each image.
std::vector<Tensor> affine(const OpArguments& arguments) {
    const Tensor& x = batchedImage(arguments);
    const Tensor& matrix = arguments.tensor("transform_matrix");
    const std::int64_t batch = x.shape[0], channels = x.shape[1];
    if (!matrix.isFloat() || matrix.rank() != 2 || matrix.shape[1] != 6 || (matrix.shape[0] != 1 && matrix.shape[0] != batch)) {
        throw OpError(fmt::format("transform_matrix must be [1, 6] or [{}, 6], not {}", batch, shapeText(matrix.shape)));
    }
    const std::int64_t height = arguments.integer("output_height"), width = arguments.integer("output_width");
    if (height < 1 || width < 1) throw OpError("output sizes must be positive");
    const Sampling sampling = samplingFrom(arguments, "normalized_minus_one_to_one");
    if (sampling.coordinates != "normalized_minus_one_to_one") throw OpError("affine takes its coordinates on the [-1, 1] range only");
    Tensor out = Tensor::makeUnfilled(x.type, {batch, channels, height, width});
    for (std::int64_t b = 0; b < batch; ++b) {
        const float* m = matrix.floats.data() + (matrix.shape[0] == 1 ? 0 : b * 6);
        for (std::int64_t c = 0; c < channels; ++c) {
            const Plane plane = planeOf(x, b, c);
            float* target = out.floats.data() + (b * channels + c) * height * width;
            for (std::int64_t i = 0; i < height; ++i) {
                const double y = normalizedPosition(i, height, sampling.alignCorners);
                for (std::int64_t j = 0; j < width; ++j) {
                    const double xo = normalizedPosition(j, width, sampling.alignCorners);
                    *target++ = samplePoint(plane, m[0] * xo + m[1] * y + m[2], m[3] * xo + m[4] * y + m[5], sampling);
                }
            }
        }
    }
    return single(std::move(out));
}

// --- resize

// One dimension resampled to `size` elements.
Tensor resizeAxis(const Tensor& x, int axis, std::int64_t size, bool linear, const std::string& mode) {
    const AxisLayout layout = layoutAround(x.shape, axis);
    const std::vector<double> points = samplingGrid(mode, static_cast<double>(layout.axis - 1), size);
    Shape shape = x.shape;
    shape[static_cast<std::size_t>(axis)] = size;
    Tensor out = Tensor::makeUnfilled(x.type, shape);
    for (std::int64_t j = 0; j < size; ++j) {
        const double point = points[static_cast<std::size_t>(j)];
        // Nearest: DEFAULT takes the element the point falls in (as
        // resize_nearest_neighbor does), the other modes the closest one.
        const auto below = static_cast<std::int64_t>(std::floor(linear || mode == "DEFAULT" ? point : point + 0.5));
        const std::int64_t first = std::clamp<std::int64_t>(below, 0, layout.axis - 1);
        const std::int64_t second = std::min(first + 1, layout.axis - 1);
        const double fraction = linear ? point - static_cast<double>(first) : 0.0;
        for (std::int64_t o = 0; o < layout.outer; ++o) {
            const float* a = x.floats.data() + (o * layout.axis + first) * layout.inner;
            const float* b = x.floats.data() + (o * layout.axis + second) * layout.inner;
            float* target = out.floats.data() + (o * size + j) * layout.inner;
            for (std::int64_t i = 0; i < layout.inner; ++i) target[i] = static_cast<float>(a[i] * (1 - fraction) + b[i] * fraction);
        }
    }
    return out;
}

// The last resized_dims dimensions take the last sizes of `shape` (0 keeps
// a dimension's size), sampled by sampling_mode as resize_bilinear samples.
std::vector<Tensor> resize(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const std::vector<std::int64_t> shape = arguments.integers("shape");
    const std::int64_t dims = arguments.integer("resized_dims");
    const std::string interpolation = arguments.text("interpolation_mode", "LINEAR");
    const std::string mode = arguments.text("sampling_mode", "DEFAULT");
    if (!x.isFloat()) throw OpError("it resizes floating-point values only");
    if (dims < 0 || dims > static_cast<std::int64_t>(shape.size()) || dims > x.rank()) {
        throw OpError(fmt::format("resized_dims {} is more than shape ({} sizes) or the input's rank {} allows", dims, shape.size(), x.rank()));
    }
    if (interpolation != "LINEAR" && interpolation != "NEAREST_NEIGHBOR") throw OpError(fmt::format("unknown interpolation_mode '{}'", interpolation));
    Tensor out = x;
    for (std::int64_t k = 1; k <= dims; ++k) {
        const int axis = x.rank() - static_cast<int>(k);
        const std::int64_t requested = shape[shape.size() - static_cast<std::size_t>(k)];
        if (requested < 0) throw OpError(fmt::format("a size of {} cannot be resized to", requested));
        const std::int64_t size = requested == 0 ? x.shape[static_cast<std::size_t>(axis)] : requested;
        if (x.shape[static_cast<std::size_t>(axis)] == 0) throw OpError("an empty dimension cannot be resized");
        out = resizeAxis(out, axis, size, interpolation == "LINEAR", mode);
    }
    return single(std::move(out));
}

}  // namespace

void registerImageSamplingOps(OpRegistry& registry) {
    registry.add("crop_resize", cropResize);
    registry.add("affine", affine);
    registry.add("resample", resample);
    registry.add("resize", resize);
}

}  // namespace platform::coreml
