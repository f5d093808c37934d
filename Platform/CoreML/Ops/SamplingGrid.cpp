#include "Platform/CoreML/Ops/SamplingGrid.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

std::vector<double> samplingGrid(const std::string& mode, double span, std::int64_t count) {
    if (span < 0) {
        std::vector<double> points = samplingGrid(mode, -span, count);
        for (double& point : points) point = -point;
        return points;
    }
    std::vector<double> points(static_cast<std::size_t>(count));
    const double xin = span + 1;
    const double xout = static_cast<double>(count);
    for (std::int64_t i = 0; i < count; ++i) {
        const double index = static_cast<double>(i);
        double point = 0;
        if (mode == "STRICT_ALIGN_CORNERS" || mode == "ALIGN_CORNERS") {
            const double spacing = count == 1 ? 0 : (mode == "ALIGN_CORNERS" ? (xin - xin / xout) : span) / (xout - 1);
            point = count == 1 ? span / 2 : index * spacing;
        } else if (mode == "DEFAULT") {
            point = index * xin / xout;
        } else if (mode == "OFFSET_CORNERS") {
            const double delta = std::max(1.0, span) / xout;
            point = 0.5 * delta + index * delta;
        } else if (mode == "UNALIGN_CORNERS") {
            const double spacing = xin / xout;
            point = index * spacing + 0.5 * spacing - 0.5;
        } else {
            throw OpError(fmt::format("unknown sampling_mode '{}'", mode));
        }
        points[static_cast<std::size_t>(i)] = std::clamp(point, 0.0, span);
    }
    return points;
}

}  // namespace platform::coreml
