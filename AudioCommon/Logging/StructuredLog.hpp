#pragma once

#include <functional>
#include <string>

namespace audiocommon {

// The package's view of the system log (platform::oslog::OSLog): records keep
// their subsystem, category and level. A destination set here routes the
// whole process's system log, as setting OSLog's does.
class StructuredLog {
public:
    enum class Level { debug, info, error };
    using Destination = std::function<void(Level level, const std::string& subsystem, const std::string& category,
                                           const std::string& message)>;

    // An empty destination goes back to syslog. Safe from any thread.
    static void setDestination(Destination destination);
    static void write(Level level, const std::string& subsystem, const std::string& category,
                      const std::string& message);
};

// One named channel of the structured log. Immutable; usable from any thread.
class Logger {
public:
    Logger(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    void debug(const std::string& message) const { StructuredLog::write(StructuredLog::Level::debug, subsystem_, category_, message); }
    void info(const std::string& message) const { StructuredLog::write(StructuredLog::Level::info, subsystem_, category_, message); }
    void error(const std::string& message) const { StructuredLog::write(StructuredLog::Level::error, subsystem_, category_, message); }

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace audiocommon
