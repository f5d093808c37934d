#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace platform::system {

// Facts of this Linux machine, read afresh on every call. Each answers
// nothing (or 0) when the system does not tell.
std::uint64_t physicalMemoryBytes();
int activeProcessorCount();
// Every processor the system has configured, online or not.
int processorCount();
// "model name" of /proc/cpuinfo.
std::string cpuBrandString();
// The machine field of uname, for example "x86_64" or "aarch64".
std::string machineName();
// The fields of /proc/meminfo in bytes (MemTotal, MemFree, Active, …).
std::map<std::string, std::uint64_t> memoryInfo();
// VmRSS of /proc/self/status.
std::optional<std::uint64_t> residentBytes();
// VmHWM of /proc/self/status: the most resident memory so far.
std::optional<std::uint64_t> peakResidentBytes();
// /sys/class/dmi/id/product_name, trimmed.
std::optional<std::string> productName();
std::optional<double> uptimeSeconds();
// The folder of the running executable.
std::optional<std::filesystem::path> executableDir();

}  // namespace platform::system

namespace platform::system {

// The user's current locale as an identifier, for example "en_US".
std::string localeIdentifier();

}  // namespace platform::system
