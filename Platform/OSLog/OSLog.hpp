#pragma once

#include <functional>
#include <string>

namespace platform::oslog {

// The unified system log the speech packages' loggers write to: records keep
// their subsystem, category and type. They go to syslog unless the program,
// or a test, routes them elsewhere.
class OSLog {
public:
    enum class Type { debug, info, defaultType, error, fault };
    using Destination = std::function<void(Type type, const std::string& subsystem, const std::string& category,
                                           const std::string& message)>;

    // An empty destination goes back to syslog. Safe from any thread.
    static void setDestination(Destination destination);
    // A set destination takes every type; syslog those of its mask.
    static bool isEnabled(Type type);
    static void write(Type type, const std::string& subsystem, const std::string& category,
                      const std::string& message);
};

}  // namespace platform::oslog
