#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace hollowfen {

// The one logger of the Whisper package. Off until the host sets a level;
// a line below the level costs one lock and no formatting. Lines go to the
// host's callback when one is installed, else to standard error.
class Logging {
public:
    enum class LogLevel { debug = 1, info = 2, error = 3, none = 4 };
    // The system log's types; default counts as info and fault as error.
    enum class LogType { debug, info, defaultType, error, fault };
    using Callback = std::function<void(const std::string& line)>;

    static std::optional<LogLevel> logLevel(int rawValue);
    static Logging& shared();

    LogLevel logLevel() const;
    void setLogLevel(LogLevel level);
    Callback loggingCallback() const;
    void setLoggingCallback(Callback callback);
    bool isLoggingEnabled() const;
    bool isLoggingEnabled(LogLevel level) const;

    // Items joined by `separator`, then `terminator`, written as one line
    // when `type` passes the level.
    template <typename... Items>
    void log(LogType type, std::string_view separator, std::string_view terminator, const Items&... items) {
        auto [level, callback] = snapshot();
        if (!passes(level, type)) return;
        write(type, callback, joined(separator, items...) + std::string(terminator));
    }

    template <typename... Items>
    static void debug(const Items&... items) { shared().log(LogType::debug, " ", "", items...); }
    template <typename... Items>
    static void info(const Items&... items) { shared().log(LogType::info, " ", "", items...); }
    template <typename... Items>
    static void error(const Items&... items) { shared().log(LogType::error, " ", "", items...); }

    static void updateLogLevel(LogLevel level) { shared().setLogLevel(level); }
    static void updateCallback(Callback callback) { shared().setLoggingCallback(std::move(callback)); }

    // "<label> - Memory usage: <MiB> MB" at debug.
    static void logCurrentMemoryUsage(std::string_view label);
    // The resident memory in whole mebibytes; 0 when the system does not tell.
    static std::uint64_t getMemoryUsage();
    // One row of the timing report: `time` in seconds, `total` in milliseconds.
    static std::string formatTimeWithPercentage(double time, double runs, double total);

private:
    Logging() = default;

    std::pair<LogLevel, Callback> snapshot() const;
    static bool passes(LogLevel configured, LogType type);
    static void write(LogType type, const Callback& callback, const std::string& line);

    template <typename First, typename... Rest>
    static std::string joined([[maybe_unused]] std::string_view separator, const First& first, const Rest&... rest) {
        std::string line = fmt::format("{}", first);
        ((line += separator, line += fmt::format("{}", rest)), ...);
        return line;
    }
    static std::string joined(std::string_view) { return {}; }

    mutable std::mutex lock_;
    LogLevel logLevel_ = LogLevel::none;
    Callback loggingCallback_;
};

}  // namespace hollowfen
