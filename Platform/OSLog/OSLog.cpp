#include "Platform/OSLog/OSLog.hpp"

#include <syslog.h>

#include <memory>
#include <mutex>

namespace platform::oslog {
namespace {

std::mutex destinationLock;
std::shared_ptr<const OSLog::Destination> destination;

std::shared_ptr<const OSLog::Destination> currentDestination() {
    std::lock_guard guard(destinationLock);
    return destination;
}

int priorityOf(OSLog::Type type) {
    switch (type) {
        case OSLog::Type::debug: return LOG_DEBUG;
        case OSLog::Type::info: return LOG_INFO;
        case OSLog::Type::defaultType: return LOG_NOTICE;
        case OSLog::Type::error: return LOG_ERR;
        case OSLog::Type::fault: break;
    }
    return LOG_CRIT;
}

}  // namespace

void OSLog::setDestination(Destination newDestination) {
    std::lock_guard guard(destinationLock);
    destination = newDestination ? std::make_shared<const Destination>(std::move(newDestination)) : nullptr;
}

bool OSLog::isEnabled(Type type) {
    if (currentDestination()) return true;
    // setlogmask(0) reads the mask without changing it.
    return (::setlogmask(0) & LOG_MASK(priorityOf(type))) != 0;
}

void OSLog::write(Type type, const std::string& subsystem, const std::string& category, const std::string& message) {
    if (auto routed = currentDestination()) {
        (*routed)(type, subsystem, category, message);
        return;
    }
    ::syslog(priorityOf(type), "[%s:%s] %s", subsystem.c_str(), category.c_str(), message.c_str());
}

}  // namespace platform::oslog
