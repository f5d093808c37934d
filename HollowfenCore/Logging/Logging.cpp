#include "HollowfenCore/Logging/Logging.hpp"

#include <cstdio>
#include <iostream>
#include <utility>

#include "Platform/System/MachineInfo.hpp"

namespace hollowfen {

std::optional<Logging::LogLevel> Logging::logLevel(int rawValue) {
    if (rawValue < 1 || rawValue > 4) return std::nullopt;
    return static_cast<LogLevel>(rawValue);
}

Logging& Logging::shared() {
    static Logging instance;
    return instance;
}

Logging::LogLevel Logging::logLevel() const {
    std::lock_guard guard(lock_);
    return logLevel_;
}

void Logging::setLogLevel(LogLevel level) {
    std::lock_guard guard(lock_);
    logLevel_ = level;
}

Logging::Callback Logging::loggingCallback() const {
    std::lock_guard guard(lock_);
    return loggingCallback_;
}

void Logging::setLoggingCallback(Callback callback) {
    Callback previous;
    {
        std::lock_guard guard(lock_);
        previous = std::exchange(loggingCallback_, std::move(callback));
    }
}

bool Logging::isLoggingEnabled() const { return logLevel() != LogLevel::none; }

bool Logging::isLoggingEnabled(LogLevel level) const {
    LogLevel configured = logLevel();
    return configured != LogLevel::none && level >= configured;
}

std::pair<Logging::LogLevel, Logging::Callback> Logging::snapshot() const {
    std::lock_guard guard(lock_);
    return {logLevel_, loggingCallback_};
}

bool Logging::passes(LogLevel configured, LogType type) {
    LogLevel mapped = LogLevel::info;
    switch (type) {
        case LogType::debug: mapped = LogLevel::debug; break;
        case LogType::info:
        case LogType::defaultType: mapped = LogLevel::info; break;
        case LogType::error:
        case LogType::fault: mapped = LogLevel::error; break;
    }
    return configured != LogLevel::none && mapped >= configured;
}

void Logging::write(LogType, const Callback& callback, const std::string& line) {
    if (callback) {
        callback(line);
        return;
    }
    std::cerr << line << '\n';
}

void Logging::logCurrentMemoryUsage(std::string_view label) {
    shared().log(LogType::debug, " ", "", fmt::format("{} - Memory usage: {} MB", label, getMemoryUsage()));
}

std::uint64_t Logging::getMemoryUsage() {
    return platform::system::residentBytes().value_or(0) >> 20;
}

std::string Logging::formatTimeWithPercentage(double time, double runs, double total) {
    double milliseconds = time * 1000;
    double perRun = runs > 0 ? milliseconds / runs : 0;
    double share = milliseconds / total * 100;
    char row[128];
    std::snprintf(row, sizeof row, "%8.2f ms / %6.0f runs (%8.2f ms/run) %5.2f%%", milliseconds, runs, perRun, share);
    return row;
}

}  // namespace hollowfen
