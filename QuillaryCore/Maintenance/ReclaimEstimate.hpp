#pragma once

#include <cstdint>

namespace quillary {

// Space a clean-up would free, or did free: media files of transcribed
// episodes and the trash.
struct ReclaimEstimate {
    std::int64_t mediaBytes = 0;
    std::int64_t mediaCount = 0;
    std::int64_t trashBytes = 0;
    std::int64_t trashCount = 0;

    std::int64_t totalBytes() const { return mediaBytes + trashBytes; }
    // The counts play no part.
    bool isEmpty() const { return totalBytes() <= 0; }

    bool operator==(const ReclaimEstimate&) const = default;
};

}  // namespace quillary
