#pragma once

#include <optional>
#include <string_view>

namespace quillary {

// Where a transcript can be pushed. The raw value names the integration in
// every delivery row and log line.
enum class IntegrationTarget { notion };

std::string_view rawValue(IntegrationTarget target);
// None for any text that names no target.
std::optional<IntegrationTarget> integrationTargetFromRawValue(std::string_view text);

}  // namespace quillary
