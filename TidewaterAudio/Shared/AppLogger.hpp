#pragma once

#include <optional>
#include <string>

namespace tidewater {

// The toolkit's one logger, named by a category. Every message goes to the
// system log; warnings and above also go to standard error as one line:
// "[HH:mm:ss.SSS] [WARN] [TidewaterAudio.<category>] <message>".
// Immutable, so copies may be used from any thread.
class AppLogger {
public:
    enum class Level { debug = 0, info = 1, notice = 2, warning = 3, error = 4, fault = 5 };

    // Nothing for raw values outside 0 to 5.
    static std::optional<Level> level(int rawValue);
    // "DEBUG", "INFO", "NOTICE", "WARN", "ERROR", "FAULT".
    static std::string consoleName(Level level);

    // Initially "com.tidewaterinference"; read when a logger is made, so set
    // it before the loggers that should carry it are created.
    static std::string defaultSubsystem();
    static void setDefaultSubsystem(const std::string& subsystem);

    explicit AppLogger(std::string category);
    AppLogger(std::string subsystem, std::string category);

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    void debug(const std::string& message) const { log(Level::debug, message); }
    void info(const std::string& message) const { log(Level::info, message); }
    void notice(const std::string& message) const { log(Level::notice, message); }
    void warning(const std::string& message) const { log(Level::warning, message); }
    void error(const std::string& message) const { log(Level::error, message); }
    void fault(const std::string& message) const { log(Level::fault, message); }

private:
    void log(Level level, const std::string& message) const;
    static void logToConsoleSynchronously(Level level, const std::string& category, const std::string& message);

    std::string subsystem_;
    std::string category_;
};

}  // namespace tidewater
