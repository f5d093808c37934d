#include "HollowfenCore/Utilities/MachineFacts.hpp"

#include <fstream>

#include "Platform/System/MachineInfo.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace hollowfen {
namespace {

// The value of the first "<field> : value" line of /proc/cpuinfo.
std::string cpuInfoField(std::string_view field) {
    std::ifstream cpuInfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuInfo, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (platform::unicode::trimmingWhitespace(line.substr(0, colon)) == field) {
            return platform::unicode::trimmingWhitespace(line.substr(colon + 1));
        }
    }
    return "";
}

// "cpu cores" of /proc/cpuinfo (per package), else the online processors.
std::string physicalCoreCount() {
    std::string cores = cpuInfoField("cpu cores");
    return cores.empty() ? std::to_string(platform::system::activeProcessorCount()) : cores;
}

}  // namespace

std::string MachineFacts::stringFromSysctl(std::string_view key) {
    if (key == "hw.model") return platform::system::productName().value_or(platform::system::machineName());
    if (key == "machdep.cpu.brand_string") return platform::system::cpuBrandString();
    if (key == "machdep.cpu.vendor") return cpuInfoField("vendor_id");
    if (key == "machdep.cpu.family") return cpuInfoField("cpu family");
    if (key == "machdep.cpu.core_count") return physicalCoreCount();
    if (key == "machdep.cpu.thread_count") return std::to_string(platform::system::activeProcessorCount());
    return "";
}

const std::string& MachineFacts::hwModel() {
    static const std::string value = stringFromSysctl("hw.model");
    return value;
}
const std::string& MachineFacts::processor() {
    static const std::string value = stringFromSysctl("machdep.cpu.brand_string");
    return value;
}
const std::string& MachineFacts::vendor() {
    static const std::string value = stringFromSysctl("machdep.cpu.vendor");
    return value;
}
const std::string& MachineFacts::family() {
    static const std::string value = stringFromSysctl("machdep.cpu.family");
    return value;
}
const std::string& MachineFacts::cores() {
    static const std::string value = stringFromSysctl("machdep.cpu.core_count");
    return value;
}
const std::string& MachineFacts::threads() {
    static const std::string value = stringFromSysctl("machdep.cpu.thread_count");
    return value;
}

}  // namespace hollowfen
