#include "QuillaryCore/Diagnostics/LogLine.hpp"

#include <ctime>

#include <fmt/format.h>

namespace quillary {

std::string logTimeOfDay(std::chrono::system_clock::time_point date) {
    using namespace std::chrono;
    const auto sinceEpoch = date.time_since_epoch();
    auto wholeSeconds = floor<seconds>(sinceEpoch);
    const auto millis = duration_cast<milliseconds>(sinceEpoch - wholeSeconds).count();
    const std::time_t time = static_cast<std::time_t>(wholeSeconds.count());
    std::tm local{};
    localtime_r(&time, &local);
    return fmt::format("{:02}:{:02}:{:02}.{:03}", local.tm_hour, local.tm_min, local.tm_sec, millis);
}

void appendLogContext(std::string& out, const LogContext& context) {
    for (const auto& [key, value] : context) {
        out += ' ';
        out += key;
        out += '=';
        out += value;
    }
}

std::string LogLine::formatted() const {
    std::string out = fmt::format("{} [{}] [{}] {}", logTimeOfDay(date), rawValue(level), component, message);
    appendLogContext(out, context);
    return out;
}

}  // namespace quillary
