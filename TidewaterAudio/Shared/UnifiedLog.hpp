#pragma once

#include "Platform/OSLog/OSLog.hpp"

namespace tidewater {

// The system log behind the toolkit's logger.
using UnifiedLog = platform::oslog::OSLog;

}  // namespace tidewater
