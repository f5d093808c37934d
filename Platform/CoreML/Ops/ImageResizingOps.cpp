#include "Platform/CoreML/Ops/ImageResizingOps.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/SamplingGrid.hpp"

namespace platform::coreml {

namespace {

const Tensor& imageInput(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat() || x.rank() < 3) throw OpError(fmt::format("it needs a floating-point input of rank 3 or more, not {}", shapeText(x.shape)));
    return x;
}

// Where along the input of `in` pixels each of `out` positions samples.
std::vector<double> gridPoints(const std::string& mode, std::int64_t in, std::int64_t out) {
    return samplingGrid(mode, static_cast<double>(in - 1), out);
}

// Bilinear sampling of every [height, width] plane at the given grid points.
Tensor sampleBilinear(const Tensor& x, const std::vector<double>& rows, const std::vector<double>& columns) {
    Shape shape = x.shape;
    const std::int64_t inHeight = shape[shape.size() - 2], inWidth = shape.back();
    const std::int64_t outHeight = static_cast<std::int64_t>(rows.size()), outWidth = static_cast<std::int64_t>(columns.size());
    shape[shape.size() - 2] = outHeight;
    shape.back() = outWidth;
    Tensor out = Tensor::makeFloat(x.type, shape);
    const std::int64_t planes = x.count() / std::max<std::int64_t>(1, inHeight * inWidth);
    for (std::int64_t p = 0; p < planes; ++p) {
        const float* in = x.floats.data() + p * inHeight * inWidth;
        float* target = out.floats.data() + p * outHeight * outWidth;
        for (std::int64_t oh = 0; oh < outHeight; ++oh) {
            const double r = rows[static_cast<std::size_t>(oh)];
            const std::int64_t r0 = static_cast<std::int64_t>(std::floor(r));
            const std::int64_t r1 = std::min(r0 + 1, inHeight - 1);
            const double fr = r - static_cast<double>(r0);
            for (std::int64_t ow = 0; ow < outWidth; ++ow) {
                const double c = columns[static_cast<std::size_t>(ow)];
                const std::int64_t c0 = static_cast<std::int64_t>(std::floor(c));
                const std::int64_t c1 = std::min(c0 + 1, inWidth - 1);
                const double fc = c - static_cast<double>(c0);
                const double top = in[r0 * inWidth + c0] * (1 - fc) + in[r0 * inWidth + c1] * fc;
                const double bottom = in[r1 * inWidth + c0] * (1 - fc) + in[r1 * inWidth + c1] * fc;
                target[oh * outWidth + ow] = static_cast<float>(top * (1 - fr) + bottom * fr);
            }
        }
    }
    return out;
}

// Every output position takes the input element at the given row and column.
Tensor sampleNearest(const Tensor& x, const std::vector<std::int64_t>& rows, const std::vector<std::int64_t>& columns) {
    std::vector<double> r(rows.begin(), rows.end());
    std::vector<double> c(columns.begin(), columns.end());
    return sampleBilinear(x, r, c);
}

std::int64_t scaledSize(std::int64_t size, float scale) {
    if (!(scale > 0)) throw OpError(fmt::format("a scale factor must be positive, not {}", scale));
    return static_cast<std::int64_t>(std::floor(static_cast<double>(size) * scale));
}

std::vector<std::int64_t> nearestIndices(std::int64_t in, std::int64_t out, double spacing) {
    std::vector<std::int64_t> indices(static_cast<std::size_t>(out));
    for (std::int64_t i = 0; i < out; ++i) {
        const auto index = static_cast<std::int64_t>(std::floor(static_cast<double>(i) * spacing));
        indices[static_cast<std::size_t>(i)] = std::clamp<std::int64_t>(index, 0, in - 1);
    }
    return indices;
}

std::vector<Tensor> upsampleNearest(const OpArguments& arguments) {
    const Tensor& x = imageInput(arguments);
    const float sh = arguments.number("scale_factor_height", 1.0f);
    const float sw = arguments.number("scale_factor_width", 1.0f);
    const std::int64_t h = x.shape[x.shape.size() - 2], w = x.shape.back();
    return single(sampleNearest(x, nearestIndices(h, scaledSize(h, sh), 1.0 / sh), nearestIndices(w, scaledSize(w, sw), 1.0 / sw)));
}

std::vector<Tensor> resizeNearest(const OpArguments& arguments) {
    const Tensor& x = imageInput(arguments);
    const std::int64_t h = x.shape[x.shape.size() - 2], w = x.shape.back();
    const std::int64_t th = arguments.integer("target_size_height"), tw = arguments.integer("target_size_width");
    if (th < 1 || tw < 1) throw OpError("target sizes must be positive");
    return single(sampleNearest(x, nearestIndices(h, th, static_cast<double>(h) / static_cast<double>(th)),
                                nearestIndices(w, tw, static_cast<double>(w) / static_cast<double>(tw))));
}

// align_corners maps the corner pixels onto each other; otherwise pixel
// centres scale (half_pixel_centers, the default then) or pixel corners do.
std::vector<Tensor> upsampleBilinear(const OpArguments& arguments) {
    const Tensor& x = imageInput(arguments);
    const float sh = arguments.number("scale_factor_height", 1.0f);
    const float sw = arguments.number("scale_factor_width", 1.0f);
    const bool alignCorners = arguments.flag("align_corners", true);
    const bool halfPixelCentres = arguments.flag("half_pixel_centers", !alignCorners);
    if (alignCorners && halfPixelCentres) throw OpError("align_corners and half_pixel_centers cannot both be set");
    const std::int64_t h = x.shape[x.shape.size() - 2], w = x.shape.back();
    const auto grid = [&](std::int64_t in, float scale) {
        const std::int64_t out = scaledSize(in, scale);
        if (alignCorners) return gridPoints("STRICT_ALIGN_CORNERS", in, out);
        const double offset = halfPixelCentres ? 0.5 : 0.0;
        std::vector<double> points(static_cast<std::size_t>(out));
        for (std::int64_t i = 0; i < out; ++i) {
            const double point = (static_cast<double>(i) + offset) / scale - offset;
            points[static_cast<std::size_t>(i)] = std::clamp(point, 0.0, static_cast<double>(in - 1));
        }
        return points;
    };
    return single(sampleBilinear(x, grid(h, sh), grid(w, sw)));
}

std::vector<Tensor> resizeBilinear(const OpArguments& arguments) {
    const Tensor& x = imageInput(arguments);
    const std::string mode = arguments.text("sampling_mode", "DEFAULT");
    const std::int64_t h = x.shape[x.shape.size() - 2], w = x.shape.back();
    const std::int64_t th = arguments.integer("target_size_height", 1), tw = arguments.integer("target_size_width", 1);
    if (th < 1 || tw < 1) throw OpError("target sizes must be positive");
    return single(sampleBilinear(x, gridPoints(mode, h, th), gridPoints(mode, w, tw)));
}

// Removes crop_height = [top, bottom] rows and crop_width = [left, right] columns.
std::vector<Tensor> crop(const OpArguments& arguments) {
    const Tensor& x = imageInput(arguments);
    const std::vector<std::int64_t> height = arguments.integers("crop_height");
    const std::vector<std::int64_t> width = arguments.integers("crop_width");
    const std::int64_t h = x.shape[x.shape.size() - 2], w = x.shape.back();
    if (height.size() != 2 || width.size() != 2 || height[0] < 0 || height[1] < 0 || width[0] < 0 || width[1] < 0 ||
        height[0] + height[1] >= h || width[0] + width[1] >= w) {
        throw OpError("crop_height and crop_width need two amounts each that leave part of the input");
    }
    std::vector<std::int64_t> rows, columns;
    for (std::int64_t i = height[0]; i < h - height[1]; ++i) rows.push_back(i);
    for (std::int64_t i = width[0]; i < w - width[1]; ++i) columns.push_back(i);
    return single(sampleNearest(x, rows, columns));
}

}  // namespace

void registerImageResizingOps(OpRegistry& registry) {
    registry.add("upsample_nearest_neighbor", upsampleNearest);
    registry.add("resize_nearest_neighbor", resizeNearest);
    registry.add("upsample_bilinear", upsampleBilinear);
    registry.add("resize_bilinear", resizeBilinear);
    registry.add("crop", crop);
}

}  // namespace platform::coreml
