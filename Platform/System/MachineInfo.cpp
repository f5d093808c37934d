#include "Platform/System/MachineInfo.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace platform::system {
namespace {

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The value after "key:" of the first line that starts with `key`.
std::optional<std::string> fieldOf(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon != std::string::npos && trimmed(line.substr(0, colon)) == key) return trimmed(line.substr(colon + 1));
    }
    return std::nullopt;
}

}  // namespace

std::uint64_t physicalMemoryBytes() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

int activeProcessorCount() {
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

int processorCount() {
    long count = ::sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<int>(count) : activeProcessorCount();
}

std::string cpuBrandString() { return fieldOf("/proc/cpuinfo", "model name").value_or(""); }

std::string machineName() {
    utsname names{};
    return ::uname(&names) == 0 ? names.machine : "";
}

std::map<std::string, std::uint64_t> memoryInfo() {
    std::map<std::string, std::uint64_t> fields;
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        std::uint64_t amount = 0;
        std::string unit;
        if (!(value >> amount)) continue;
        value >> unit;
        fields[line.substr(0, colon)] = unit == "kB" ? amount * 1024 : amount;
    }
    return fields;
}

namespace {

std::optional<std::uint64_t> statusKilobytes(const std::string& field) {
    auto value = fieldOf("/proc/self/status", field);
    if (!value) return std::nullopt;
    std::istringstream in(*value);
    std::uint64_t kilobytes = 0;
    if (!(in >> kilobytes)) return std::nullopt;
    return kilobytes * 1024;
}

}  // namespace

std::optional<std::uint64_t> residentBytes() { return statusKilobytes("VmRSS"); }

std::optional<std::uint64_t> peakResidentBytes() { return statusKilobytes("VmHWM"); }

std::optional<std::string> productName() {
    std::ifstream in("/sys/class/dmi/id/product_name");
    std::string line;
    if (!std::getline(in, line) || trimmed(line).empty()) return std::nullopt;
    return trimmed(line);
}

std::optional<double> uptimeSeconds() {
    std::ifstream in("/proc/uptime");
    double seconds = 0;
    if (!(in >> seconds)) return std::nullopt;
    return seconds;
}

std::optional<std::filesystem::path> executableDir() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path.parent_path();
}

}  // namespace platform::system

#include <unicode/locid.h>

namespace platform::system {

std::string localeIdentifier() { return icu::Locale::getDefault().getName(); }

}  // namespace platform::system
