#include "TidewaterAudio/Shared/SystemInfoReporter.hpp"

#include "TidewaterAudio/Shared/SystemInfo.hpp"

namespace tidewater {

SystemInfoReporter& SystemInfoReporter::shared() {
    static SystemInfoReporter reporter;
    return reporter;
}

void SystemInfoReporter::logIfNeeded(const AppLogger& logger) {
    {
        std::lock_guard guard(lock_);
        if (didLog_) return;
        didLog_ = true;
    }
    logger.info("Host environment: " + SystemInfo::summary());
}

}  // namespace tidewater
