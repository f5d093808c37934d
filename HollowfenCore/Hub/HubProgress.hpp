#pragma once

#include <cstdint>
#include <functional>

namespace hollowfen {

// The overall progress of a snapshot: each file one unit, with the share of
// the file under way counted in hundredths.
struct HubProgress {
    std::int64_t totalUnitCount = 0;
    std::int64_t completedUnitCount = 0;
    double fractionCompleted = 0;
};

using HubProgressHandler = std::function<void(const HubProgress&)>;

}  // namespace hollowfen
