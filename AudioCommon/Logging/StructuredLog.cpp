#include "AudioCommon/Logging/StructuredLog.hpp"

#include "Platform/OSLog/OSLog.hpp"

namespace audiocommon {
namespace {

using platform::oslog::OSLog;

OSLog::Type typeOf(StructuredLog::Level level) {
    switch (level) {
        case StructuredLog::Level::debug: return OSLog::Type::debug;
        case StructuredLog::Level::info: return OSLog::Type::info;
        case StructuredLog::Level::error: return OSLog::Type::error;
    }
    return OSLog::Type::info;
}

// The package writes only these three, so no other type comes back.
StructuredLog::Level levelOf(OSLog::Type type) {
    switch (type) {
        case OSLog::Type::debug: return StructuredLog::Level::debug;
        case OSLog::Type::info:
        case OSLog::Type::defaultType: return StructuredLog::Level::info;
        case OSLog::Type::error:
        case OSLog::Type::fault: break;
    }
    return StructuredLog::Level::error;
}

}  // namespace

void StructuredLog::setDestination(Destination replacement) {
    if (!replacement) {
        OSLog::setDestination(nullptr);
        return;
    }
    OSLog::setDestination([replacement = std::move(replacement)](OSLog::Type type, const std::string& subsystem,
                                                                  const std::string& category,
                                                                  const std::string& message) {
        replacement(levelOf(type), subsystem, category, message);
    });
}

void StructuredLog::write(Level level, const std::string& subsystem, const std::string& category,
                          const std::string& message) {
    OSLog::write(typeOf(level), subsystem, category, message);
}

}  // namespace audiocommon
