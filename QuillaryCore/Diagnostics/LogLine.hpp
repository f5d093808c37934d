#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "QuillaryCore/Diagnostics/LogLevel.hpp"

namespace quillary {

// Extra facts of a log line; order and repeated keys stay as given.
using LogContext = std::vector<std::pair<std::string, std::string>>;

struct LogLine {
    std::chrono::system_clock::time_point date;
    LogLevel level = LogLevel::info;
    std::string component;
    std::string message;
    LogContext context;

    // "HH:mm:ss.SSS [LEVEL] [component] message key=value …", local time.
    std::string formatted() const;

    bool operator==(const LogLine&) const = default;
};

// The "HH:mm:ss.SSS" time of day in the machine's time zone.
std::string logTimeOfDay(std::chrono::system_clock::time_point date);
// Appends " key=value key=value" (nothing for an empty context).
void appendLogContext(std::string& out, const LogContext& context);

}  // namespace quillary
