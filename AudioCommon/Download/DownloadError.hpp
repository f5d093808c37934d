#pragma once

#include <cstdint>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace audiocommon {

// Why a model download failed. A cancelled download throws
// platform::concurrency::CancelledError instead.
class DownloadError : public platform::Error {
public:
    enum class Kind { failedToDownload, invalidRemoteFileName, stalled };

    // "Failed to download: " + the detail.
    static DownloadError failedToDownload(const std::string& detail) {
        return {Kind::failedToDownload, "Failed to download: " + detail};
    }
    // "Refusing to write unsafe remote file name: " + the name.
    static DownloadError invalidRemoteFileName(const std::string& name) {
        return {Kind::invalidRemoteFileName, "Refusing to write unsafe remote file name: " + name};
    }
    // "Download stalled for <id>: no progress in <n>s"
    static DownloadError stalled(const std::string& modelId, std::int64_t seconds) {
        return {Kind::stalled, "Download stalled for " + modelId + ": no progress in " + std::to_string(seconds) + "s"};
    }

    Kind kind() const { return kind_; }

private:
    DownloadError(Kind kind, const std::string& description) : Error(description), kind_(kind) {}

    Kind kind_;
};

}  // namespace audiocommon
