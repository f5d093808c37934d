#pragma once

#include <cstdint>

namespace quillary {

// What one maintenance pass did and found. Sizes in bytes; with the storage
// cap switched off the four cap fields stay 0 and false.
struct MaintenanceReport {
    std::int64_t mp3sDeleted = 0;      // media past their retention
    std::int64_t bytesReclaimed = 0;   // their size before deletion
    std::int64_t transcriptsDeleted = 0;
    std::int64_t eventsPruned = 0;
    std::int64_t freeBytes = 0;        // on the guard path's volume
    bool shouldPauseForDisk = false;
    std::int64_t capEvictedCount = 0;  // media evicted by the storage cap
    std::int64_t capFreedBytes = 0;
    bool capNearFull = false;          // at least 90 % of the effective cap, before eviction
    std::int64_t capUsedBytes = 0;     // media seen by the sweep, before eviction
    std::int64_t trashPurged = 0;      // trash items older than 30 days
    std::int64_t trashMediaFinalized = 0;

    bool operator==(const MaintenanceReport&) const = default;
};

}  // namespace quillary
