#include "QuillaryCore/Maintenance/LocalDurationGuard.hpp"

namespace quillary::LocalDurationGuard {

bool isTooLong(std::optional<std::int64_t> durationSec, std::int64_t maxHours) {
    if (maxHours < 1 || !durationSec || *durationSec <= 0) return false;
    return *durationSec > maxHours * 3600;
}

}  // namespace quillary::LocalDurationGuard
