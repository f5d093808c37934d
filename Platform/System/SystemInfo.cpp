#include "Platform/System/SystemInfo.hpp"

#include <sys/utsname.h>

#include <fstream>

namespace platform::system {
namespace {

std::string prettyNameFromOsRelease() {
    std::ifstream file("/etc/os-release");
    std::string line;
    const std::string key = "PRETTY_NAME=";
    while (std::getline(file, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return "Linux";
}

}  // namespace

std::string operatingSystemVersion() {
    std::string text = prettyNameFromOsRelease();
    utsname names{};
    if (uname(&names) == 0) {
        text += " (Kernel ";
        text += names.release;
        text += ")";
    }
    return text;
}

}  // namespace platform::system
