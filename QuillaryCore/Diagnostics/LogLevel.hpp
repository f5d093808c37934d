#pragma once

#include <optional>
#include <string_view>

namespace quillary {

enum class LogLevel { debug, info, warn, error };

// "DEBUG", "INFO", "WARN", "ERROR".
std::string_view rawValue(LogLevel level);
// Exactly the four upper-case words; anything else gives no level.
std::optional<LogLevel> logLevelFromRawValue(std::string_view text);

}  // namespace quillary
