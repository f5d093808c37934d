#include "QuillaryCore/Diagnostics/LogLevel.hpp"

namespace quillary {

std::string_view rawValue(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "DEBUG";
        case LogLevel::info: return "INFO";
        case LogLevel::warn: return "WARN";
        case LogLevel::error: return "ERROR";
    }
    return "INFO";
}

std::optional<LogLevel> logLevelFromRawValue(std::string_view text) {
    for (LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::warn, LogLevel::error}) {
        if (rawValue(level) == text) return level;
    }
    return std::nullopt;
}

}  // namespace quillary
