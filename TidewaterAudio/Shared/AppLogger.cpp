#include "TidewaterAudio/Shared/AppLogger.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <fmt/format.h>

#include "TidewaterAudio/Shared/UnifiedLog.hpp"

namespace tidewater {
namespace {

std::mutex subsystemLock;
std::string subsystemValue = "com.tidewaterinference";

UnifiedLog::Type unifiedTypeOf(AppLogger::Level level) {
    switch (level) {
        case AppLogger::Level::debug: return UnifiedLog::Type::debug;
        case AppLogger::Level::info: return UnifiedLog::Type::info;
        case AppLogger::Level::notice: return UnifiedLog::Type::defaultType;
        case AppLogger::Level::warning:
        case AppLogger::Level::error: return UnifiedLog::Type::error;
        case AppLogger::Level::fault: break;
    }
    return UnifiedLog::Type::fault;
}

// "HH:mm:ss.SSS" in local time.
std::string consoleTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return fmt::format("{:02}:{:02}:{:02}.{:03}", local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
}

}  // namespace

std::optional<AppLogger::Level> AppLogger::level(int rawValue) {
    if (rawValue < 0 || rawValue > 5) return std::nullopt;
    return static_cast<Level>(rawValue);
}

std::string AppLogger::consoleName(Level level) {
    switch (level) {
        case Level::debug: return "DEBUG";
        case Level::info: return "INFO";
        case Level::notice: return "NOTICE";
        case Level::warning: return "WARN";
        case Level::error: return "ERROR";
        case Level::fault: break;
    }
    return "FAULT";
}

std::string AppLogger::defaultSubsystem() {
    std::lock_guard guard(subsystemLock);
    return subsystemValue;
}

void AppLogger::setDefaultSubsystem(const std::string& subsystem) {
    std::lock_guard guard(subsystemLock);
    subsystemValue = subsystem;
}

AppLogger::AppLogger(std::string category) : subsystem_(defaultSubsystem()), category_(std::move(category)) {}

AppLogger::AppLogger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void AppLogger::log(Level level, const std::string& message) const {
    const UnifiedLog::Type type = unifiedTypeOf(level);
    if (UnifiedLog::isEnabled(type)) UnifiedLog::write(type, subsystem_, category_, message);
    if (level >= Level::warning) logToConsoleSynchronously(level, category_, message);
}

void AppLogger::logToConsoleSynchronously(Level level, const std::string& category, const std::string& message) {
    const std::string line =
        fmt::format("[{}] [{}] [TidewaterAudio.{}] {}\n", consoleTime(), consoleName(level), category, message);
    // One write call, so lines of different threads never mix.
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        std::printf("Failed to write to stderr: %s\n", std::strerror(errno));
        std::fflush(stdout);
    }
}

}  // namespace tidewater
