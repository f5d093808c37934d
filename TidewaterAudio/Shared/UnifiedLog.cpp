#include "TidewaterAudio/Shared/UnifiedLog.hpp"

#include <syslog.h>

#include <memory>
#include <mutex>

namespace tidewater {
namespace {

std::mutex destinationLock;
std::shared_ptr<const UnifiedLog::Destination> destination;

std::shared_ptr<const UnifiedLog::Destination> currentDestination() {
    std::lock_guard guard(destinationLock);
    return destination;
}

int priorityOf(UnifiedLog::Type type) {
    switch (type) {
        case UnifiedLog::Type::debug: return LOG_DEBUG;
        case UnifiedLog::Type::info: return LOG_INFO;
        case UnifiedLog::Type::defaultType: return LOG_NOTICE;
        case UnifiedLog::Type::error: return LOG_ERR;
        case UnifiedLog::Type::fault: break;
    }
    return LOG_CRIT;
}

}  // namespace

void UnifiedLog::setDestination(Destination newDestination) {
    std::lock_guard guard(destinationLock);
    destination = newDestination ? std::make_shared<const Destination>(std::move(newDestination)) : nullptr;
}

bool UnifiedLog::isEnabled(Type type) {
    if (currentDestination()) return true;
    // setlogmask(0) reads the mask without changing it.
    return (::setlogmask(0) & LOG_MASK(priorityOf(type))) != 0;
}

void UnifiedLog::write(Type type, const std::string& subsystem, const std::string& category,
                       const std::string& message) {
    if (auto routed = currentDestination()) {
        (*routed)(type, subsystem, category, message);
        return;
    }
    ::syslog(priorityOf(type), "%s", ("[" + subsystem + ":" + category + "] " + message).c_str());
}

}  // namespace tidewater
