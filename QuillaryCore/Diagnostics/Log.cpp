#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::Log {
namespace {

void write(LogLevel level, const std::string& component, const std::string& message, const LogContext& context,
           LogStore& store) {
    store.append(LogLine{std::chrono::system_clock::now(), level, component, message, context});
}

}  // namespace

void debug(const std::string& component, const std::string& message, const LogContext& context, LogStore& store) {
    write(LogLevel::debug, component, message, context, store);
}

void info(const std::string& component, const std::string& message, const LogContext& context, LogStore& store) {
    write(LogLevel::info, component, message, context, store);
}

void warn(const std::string& component, const std::string& message, const LogContext& context, LogStore& store) {
    write(LogLevel::warn, component, message, context, store);
}

void error(const std::string& component, const std::string& message, const LogContext& context, LogStore& store) {
    write(LogLevel::error, component, message, context, store);
}

}  // namespace quillary::Log
