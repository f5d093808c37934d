#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::loginitem {

// The desktop's login item: a desktop entry in $XDG_CONFIG_HOME/autostart
// that the session starts at login. One fixed file per application, so
// registering again replaces it instead of adding another.
class AutostartEntry {
public:
    enum class State { absent, enabled, disabled, unreadable };

    explicit AutostartEntry(std::filesystem::path file) : file_(std::move(file)) {}
    // $XDG_CONFIG_HOME/autostart/<applicationId>.desktop
    static AutostartEntry forApplication(std::string_view applicationId);

    const std::filesystem::path& file() const { return file_; }
    // Disabled: the entry says Hidden=true or X-GNOME-Autostart-enabled=false.
    State state() const;
    // Written atomically. Throws platform::files::FileError.
    void write(std::string_view name, const std::filesystem::path& executable) const;
    // An absent entry is no failure. Throws platform::files::FileError.
    void remove() const;

    // The Exec value: the path in double quotes with the characters ", `,
    // $ and backslash escaped, so a launcher reads it as one argument.
    static std::string quotedExec(const std::filesystem::path& executable);

private:
    std::filesystem::path file_;
};

}  // namespace platform::loginitem
