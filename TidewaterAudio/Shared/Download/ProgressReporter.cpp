#include "TidewaterAudio/Shared/Download/ProgressReporter.hpp"

#include <algorithm>

namespace tidewater {

ByteCallback ProgressReporter::liveBytesCallback(std::int64_t baseBytes, std::int64_t totalBytes, int fileIndex,
                                                 int totalFiles) const {
    if (!handler) return {};
    return [handler = handler, weight = downloadPhaseWeight, baseBytes, totalBytes, fileIndex,
            totalFiles](std::int64_t written, std::int64_t) {
        const std::int64_t overall = baseBytes + written;
        if (totalBytes <= 0) return;
        const double fileFraction =
            totalFiles >= 1 ? std::min(1.0, static_cast<double>(overall) / static_cast<double>(totalBytes)) : 1.0;
        handler(DownloadProgress{weight * fileFraction, DownloadPhase::downloading(fileIndex, totalFiles)});
    };
}

}  // namespace tidewater
