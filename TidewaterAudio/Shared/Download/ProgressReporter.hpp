#pragma once

#include <cstdint>
#include <functional>

#include "TidewaterAudio/Shared/Download/DownloadProgress.hpp"

namespace tidewater {

// Bytes of one file so far and that file's expected size (unused here).
using ByteCallback = std::function<void(std::int64_t written, std::int64_t expected)>;

// Turns the bytes of one file into the progress of a whole model download.
struct ProgressReporter {
    DownloadProgressHandler handler;
    // The share of the bar the byte downloads fill.
    double downloadPhaseWeight = 0.5;

    // Nothing without a handler. `baseBytes` is what earlier files gave,
    // `totalBytes` the sum of every listed size.
    ByteCallback liveBytesCallback(std::int64_t baseBytes, std::int64_t totalBytes, int fileIndex,
                                   int totalFiles) const;
};

}  // namespace tidewater
