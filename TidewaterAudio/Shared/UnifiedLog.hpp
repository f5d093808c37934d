#pragma once

#include <functional>
#include <string>

namespace tidewater {

// The system log behind the toolkit's logger: the system logger (syslog)
// unless the program, or a test, routes the records elsewhere.
class UnifiedLog {
public:
    enum class Type { debug, info, defaultType, error, fault };
    using Destination = std::function<void(Type type, const std::string& subsystem, const std::string& category,
                                           const std::string& message)>;

    // An empty destination goes back to the system logger. Safe from any thread.
    static void setDestination(Destination destination);
    // A set destination takes every type; the system logger those of its mask.
    static bool isEnabled(Type type);
    static void write(Type type, const std::string& subsystem, const std::string& category,
                      const std::string& message);
};

}  // namespace tidewater
