#pragma once

#include <string>

#include "QuillaryCore/Diagnostics/LogStore.hpp"

// The four entry points every part of the system reports through. They never
// fail and may be called from any thread.
namespace quillary::Log {

void debug(const std::string& component, const std::string& message, const LogContext& context = {},
           LogStore& store = LogStore::shared());
void info(const std::string& component, const std::string& message, const LogContext& context = {},
          LogStore& store = LogStore::shared());
void warn(const std::string& component, const std::string& message, const LogContext& context = {},
          LogStore& store = LogStore::shared());
void error(const std::string& component, const std::string& message, const LogContext& context = {},
           LogStore& store = LogStore::shared());

}  // namespace quillary::Log
