#include "Platform/XDG/XDGPaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform::xdg {
namespace {

std::filesystem::path fromVariable(const char* name, const char* fallbackUnderHome) {
    const char* value = std::getenv(name);
    // The XDG rules ignore relative paths in these variables.
    if (value != nullptr && value[0] == '/') return value;
    return homeDir() / fallbackUnderHome;
}

// Reads a line such as XDG_DOCUMENTS_DIR="$HOME/Documents".
std::filesystem::path documentsFromUserDirs() {
    std::ifstream file(configHome() / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(file, line)) {
        if (line.rfind(key, 0) != 0 || line.size() <= key.size() || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) return homeDir().string() + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return {};
}

}  // namespace

std::filesystem::path homeDir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

std::filesystem::path dataHome() { return fromVariable("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path cacheHome() { return fromVariable("XDG_CACHE_HOME", ".cache"); }
std::filesystem::path configHome() { return fromVariable("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path documentsDir() {
    std::filesystem::path fromFile = documentsFromUserDirs();
    return fromFile.empty() ? homeDir() / "Documents" : fromFile;
}

}  // namespace platform::xdg
