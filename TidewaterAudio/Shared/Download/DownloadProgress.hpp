#pragma once

#include <functional>
#include <string>

namespace tidewater {

// What a model download is doing.
struct DownloadPhase {
    enum class Kind { listing, downloading, compiling };
    Kind kind = Kind::listing;
    int completedFiles = 0;  // downloading
    int totalFiles = 0;      // downloading
    std::string modelName;   // compiling: the bundle being loaded

    static DownloadPhase listing() { return {}; }
    static DownloadPhase downloading(int completedFiles, int totalFiles) {
        return {Kind::downloading, completedFiles, totalFiles, ""};
    }
    static DownloadPhase compiling(std::string modelName) { return {Kind::compiling, 0, 0, std::move(modelName)}; }
    bool operator==(const DownloadPhase&) const = default;
};

struct DownloadProgress {
    // Overall progress of the whole operation, 0 to 1.
    double fractionCompleted = 0;
    DownloadPhase phase;
    bool operator==(const DownloadProgress&) const = default;
};

// Called from any thread.
using DownloadProgressHandler = std::function<void(const DownloadProgress&)>;

}  // namespace tidewater
