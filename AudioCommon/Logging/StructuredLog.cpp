#include "AudioCommon/Logging/StructuredLog.hpp"

#include <syslog.h>

#include <mutex>

namespace audiocommon {
namespace {

std::mutex& destinationLock() {
    static std::mutex lock;
    return lock;
}

StructuredLog::Destination& destination() {
    static StructuredLog::Destination current;
    return current;
}

int priority(StructuredLog::Level level) {
    switch (level) {
        case StructuredLog::Level::debug: return LOG_DEBUG;
        case StructuredLog::Level::info: return LOG_INFO;
        case StructuredLog::Level::error: return LOG_ERR;
    }
    return LOG_INFO;
}

}  // namespace

void StructuredLog::setDestination(Destination replacement) {
    std::lock_guard guard(destinationLock());
    destination() = std::move(replacement);
}

void StructuredLog::write(Level level, const std::string& subsystem, const std::string& category,
                          const std::string& message) {
    Destination current;
    {
        std::lock_guard guard(destinationLock());
        current = destination();
    }
    if (current) {
        current(level, subsystem, category, message);
        return;
    }
    ::syslog(priority(level), "[%s:%s] %s", subsystem.c_str(), category.c_str(), message.c_str());
}

}  // namespace audiocommon
