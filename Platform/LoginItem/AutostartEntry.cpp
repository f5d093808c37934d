#include "Platform/LoginItem/AutostartEntry.hpp"

#include <system_error>

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/XDG/XDGPaths.hpp"

namespace platform::loginitem {
namespace fs = std::filesystem;
namespace {

// Desktop entry values escape these inside a quoted Exec argument; the
// value itself escapes the backslash once more.
std::string escapedForExec(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$') {
            out += "\\\\";
            out += c;
        } else if (c == '\\') {
            out += "\\\\\\\\";
        } else if (c == '\n' || c == '\r') {
            out += ' ';  // a line end would end the entry
        } else {
            out += c;
        }
    }
    return out;
}

std::string singleLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

}  // namespace

AutostartEntry AutostartEntry::forApplication(std::string_view applicationId) {
    return AutostartEntry(xdg::configHome() / "autostart" / (std::string(applicationId) + ".desktop"));
}

AutostartEntry::State AutostartEntry::state() const {
    std::error_code error;
    if (!fs::exists(file_, error)) return error ? State::unreadable : State::absent;
    std::string text;
    try {
        text = files::readFile(file_);
    } catch (const files::FileError&) {
        return State::unreadable;
    }
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return State::disabled;
        start = end + 1;
    }
    return State::enabled;
}

void AutostartEntry::write(std::string_view name, const fs::path& executable) const {
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + singleLine(name) +
                             "\nExec=" + quotedExec(executable) + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    files::createFolders(file_.parent_path());
    files::writeFileAtomically(file_, text);
}

void AutostartEntry::remove() const {
    std::error_code error;
    fs::remove(file_, error);
    if (error) throw files::FileError(files::FileError::Kind::write, file_, error.message());
}

std::string AutostartEntry::quotedExec(const fs::path& executable) {
    return "\"" + escapedForExec(executable.string()) + "\"";
}

}  // namespace platform::loginitem
