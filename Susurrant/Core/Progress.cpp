#include "Susurrant/Core/Progress.hpp"

#include <algorithm>

namespace susurrant {

double Progress::fractionCompleted() const {
    const std::int64_t total = totalUnitCount();
    if (total <= 0) return 0.0;
    return std::clamp(static_cast<double>(completedUnitCount()) / static_cast<double>(total), 0.0, 1.0);
}

}  // namespace susurrant
