#pragma once

#include <cstdint>
#include <optional>

namespace quillary::LocalDurationGuard {

// Exactly the limit is not too long; a limit below one hour means none.
bool isTooLong(std::optional<std::int64_t> durationSec, std::int64_t maxHours);

}  // namespace quillary::LocalDurationGuard
