#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillary::MediaCapPolicy {

// The cap may claim at most this share of free space plus current media.
constexpr double maxAddressableFraction = 0.5;

struct FileEntry {
    std::string guid;
    std::string path;
    std::int64_t sizeBytes = 0;
    std::chrono::system_clock::time_point mtime;
    bool operator==(const FileEntry&) const = default;
};

struct Decision {
    std::vector<FileEntry> toEvict;
    std::int64_t freedBytes = 0;
    bool operator==(const Decision&) const = default;
};

std::int64_t capBytes(std::int64_t forGb);
std::int64_t totalBytes(const std::vector<FileEntry>& entries);
std::int64_t effectiveCapBytes(std::int64_t configuredGb, std::int64_t freeDiskBytes, std::int64_t currentMediaBytes);
std::int64_t maxAllowedCapBytes(std::int64_t freeDiskBytes, std::int64_t currentMediaBytes);
std::optional<std::int64_t> maxAllowedCapGb(std::int64_t freeDiskBytes, std::int64_t currentMediaBytes);
bool isNearFull(const std::vector<FileEntry>& entries, std::int64_t capBytes, double thresholdFraction);
// Oldest files first (ties by guid) until the total is at or below the cap.
Decision decide(const std::vector<FileEntry>& entries, std::int64_t capBytes);

}  // namespace quillary::MediaCapPolicy
