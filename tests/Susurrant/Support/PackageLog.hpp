#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "HollowfenCore/Logging/Logging.hpp"

namespace susurrant::testing {

// Collects the package logger's lines at debug level while it lives; the
// logger is silent again afterwards. Lines may arrive from any thread.
class PackageLog {
public:
    PackageLog() {
        hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::debug);
        hollowfen::Logging::updateCallback([this](const std::string& line) {
            std::lock_guard guard(lock_);
            lines_.push_back(line);
        });
    }
    ~PackageLog() {
        hollowfen::Logging::updateCallback(nullptr);
        hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::none);
    }
    PackageLog(const PackageLog&) = delete;
    PackageLog& operator=(const PackageLog&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard guard(lock_);
        return lines_;
    }
    // The lines containing `text`.
    std::vector<std::string> containing(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& line : lines()) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }
    bool mentions(const std::string& text) const { return !containing(text).empty(); }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

}  // namespace susurrant::testing
