#include "QuillaryCore/Tools/ModelProvisioner.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Provisioning";

// The highest quarter logged so far, so thousands of reports log five lines.
class ProgressBucket {
public:
    bool enters(int quarter) {
        std::lock_guard guard(lock_);
        if (quarter <= last_) return false;
        last_ = quarter;
        return true;
    }

private:
    std::mutex lock_;
    int last_ = -1;
};

}  // namespace

ProvisioningState ModelProvisioner::provision(const Progress& onProgress, std::stop_token stop) const {
    const LogContext engine = {{"engine", engineLabel}};
    if (isCached()) {
        Log::debug(kComponent, "Model already cached", engine);
        if (onProgress) onProgress(1.0);
        return ProvisioningState::ready();
    }
    Log::info(kComponent, "Model provisioning started", {{"engine", engineLabel}, {"sizeGB", fmt::format("{:.1f}", sizeGB)}});
    ProgressBucket bucket;
    try {
        download(
            [&](double fraction) {
                fraction = std::clamp(fraction, 0.0, 1.0);
                if (bucket.enters(static_cast<int>(fraction * 4))) {
                    Log::debug(kComponent, "Model download progress",
                               {{"engine", engineLabel}, {"pct", std::to_string(static_cast<int>(fraction * 100))}});
                }
                if (onProgress) onProgress(fraction);
            },
            stop);
    } catch (const platform::concurrency::CancelledError&) {
        Log::warn(kComponent, "Model provisioning cancelled", engine);
        return ProvisioningState::idle();
    } catch (const std::exception& error) {
        Log::error(kComponent, "Model provisioning failed", {{"engine", engineLabel}, {"error", LogRedaction::scrubbedError(error)}});
        return ProvisioningState::failed(error.what());
    }
    if (verify) {
        Log::debug(kComponent, "Model checksum verification started", engine);
        if (!verify()) {
            Log::error(kComponent, "Model checksum verification failed", engine);
            return ProvisioningState::failed(
                "Downloaded model failed checksum verification — the file may be corrupt or have changed upstream. "
                "Please try downloading again.");
        }
        Log::debug(kComponent, "Model checksum verification passed", engine);
    }
    Log::info(kComponent, "Model ready", engine);
    return ProvisioningState::ready();
}

}  // namespace quillary
