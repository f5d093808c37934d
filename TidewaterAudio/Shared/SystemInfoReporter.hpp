#pragma once

#include <mutex>

#include "TidewaterAudio/Shared/AppLogger.hpp"

namespace tidewater {

// Makes sure the host line is written once per process.
class SystemInfoReporter {
public:
    static SystemInfoReporter& shared();
    void logIfNeeded(const AppLogger& logger);

private:
    std::mutex lock_;
    bool didLog_ = false;
};

}  // namespace tidewater
