#include "Platform/System/MemoryPressure.hpp"

#include <fstream>
#include <sstream>
#include <string>

namespace platform::system {
namespace {

std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "avg10=1.23" in a line of words.
std::optional<double> avg10(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        if (word.rfind("avg10=", 0) != 0) continue;
        try {
            return std::stod(word.substr(6));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The cgroup v2 path of this process: the "0::" line of /proc/self/cgroup.
std::optional<std::filesystem::path> ownCgroup(const std::filesystem::path& procRoot) {
    std::optional<std::string> text = readText(procRoot / "self" / "cgroup");
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("0::", 0) == 0) return std::filesystem::path(line.substr(3)).relative_path();
    }
    return std::nullopt;
}

std::optional<MemoryPressureReading::Stall> stallAt(const std::filesystem::path& path) {
    std::optional<std::string> text = readText(path);
    return text ? parsePressureStall(*text) : std::nullopt;
}

}  // namespace

std::optional<MemoryPressureReading::Stall> parsePressureStall(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line;
    std::optional<double> some;
    std::optional<double> full;
    while (std::getline(lines, line)) {
        if (line.rfind("some ", 0) == 0) some = avg10(line);
        if (line.rfind("full ", 0) == 0) full = avg10(line);
    }
    if (!some) return std::nullopt;
    return MemoryPressureReading::Stall{*some, full.value_or(0)};
}

std::optional<MemoryPressureReading::Available> parseMemInfo(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string key;
    std::int64_t kilobytes = 0;
    std::optional<std::int64_t> available;
    std::optional<std::int64_t> total;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        if (!(words >> key >> kilobytes)) continue;
        if (key == "MemAvailable:") available = kilobytes * 1024;
        if (key == "MemTotal:") total = kilobytes * 1024;
    }
    if (!available || !total || *total <= 0) return std::nullopt;
    return MemoryPressureReading::Available{*available, *total};
}

MemoryPressureReading readMemoryPressure(const std::filesystem::path& procRoot,
                                         const std::filesystem::path& cgroupRoot) {
    MemoryPressureReading reading;
    reading.stall = stallAt(procRoot / "pressure" / "memory");
    if (!reading.stall) {
        if (std::optional<std::filesystem::path> cgroup = ownCgroup(procRoot)) {
            reading.stall = stallAt(cgroupRoot / *cgroup / "memory.pressure");
        }
    }
    if (reading.stall) return reading;
    if (std::optional<std::string> text = readText(procRoot / "meminfo")) reading.available = parseMemInfo(*text);
    return reading;
}

}  // namespace platform::system
