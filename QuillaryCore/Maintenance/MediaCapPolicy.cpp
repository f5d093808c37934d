#include "QuillaryCore/Maintenance/MediaCapPolicy.hpp"

#include <algorithm>
#include <limits>

namespace quillary::MediaCapPolicy {
namespace {

constexpr std::int64_t kBytesPerGb = 1'000'000'000;

std::int64_t addressableLimit(std::int64_t freeDiskBytes, std::int64_t currentMediaBytes) {
    const double usable = static_cast<double>(freeDiskBytes) + static_cast<double>(std::max<std::int64_t>(currentMediaBytes, 0));
    return static_cast<std::int64_t>(usable * maxAddressableFraction);
}

}  // namespace

std::int64_t capBytes(std::int64_t forGb) { return forGb * kBytesPerGb; }

std::int64_t totalBytes(const std::vector<FileEntry>& entries) {
    std::int64_t total = 0;
    for (const FileEntry& entry : entries) total += entry.sizeBytes;
    return total;
}

std::int64_t effectiveCapBytes(std::int64_t configuredGb, std::int64_t freeDiskBytes, std::int64_t currentMediaBytes) {
    const std::int64_t configured = capBytes(configuredGb);
    if (freeDiskBytes <= 0) return configured;
    return std::min(configured, addressableLimit(freeDiskBytes, currentMediaBytes));
}

std::int64_t maxAllowedCapBytes(std::int64_t freeDiskBytes, std::int64_t currentMediaBytes) {
    if (freeDiskBytes <= 0) return std::numeric_limits<std::int64_t>::max();
    return addressableLimit(freeDiskBytes, currentMediaBytes);
}

std::optional<std::int64_t> maxAllowedCapGb(std::int64_t freeDiskBytes, std::int64_t currentMediaBytes) {
    if (freeDiskBytes <= 0) return std::nullopt;
    return addressableLimit(freeDiskBytes, currentMediaBytes) / kBytesPerGb;
}

bool isNearFull(const std::vector<FileEntry>& entries, std::int64_t capBytes, double thresholdFraction) {
    if (capBytes <= 0) return false;
    return static_cast<double>(totalBytes(entries)) >= thresholdFraction * static_cast<double>(capBytes);
}

Decision decide(const std::vector<FileEntry>& entries, std::int64_t capBytes) {
    Decision decision;
    std::int64_t total = totalBytes(entries);
    if (capBytes < 0 || entries.empty() || total <= capBytes) return decision;
    std::vector<FileEntry> oldestFirst = entries;
    std::sort(oldestFirst.begin(), oldestFirst.end(), [](const FileEntry& a, const FileEntry& b) {
        if (a.mtime != b.mtime) return a.mtime < b.mtime;
        return a.guid < b.guid;
    });
    for (const FileEntry& entry : oldestFirst) {
        if (total <= capBytes) break;
        decision.toEvict.push_back(entry);
        decision.freedBytes += entry.sizeBytes;
        total -= entry.sizeBytes;
    }
    return decision;
}

}  // namespace quillary::MediaCapPolicy
