#pragma once

#include <functional>
#include <stop_token>
#include <string>

namespace quillary {

struct ProvisioningState {
    enum class Kind { idle, downloading, ready, failed };
    Kind kind = Kind::idle;
    double fraction = 0;  // for downloading
    std::string message;  // for failed

    static ProvisioningState idle() { return {}; }
    static ProvisioningState downloading(double fraction) { return {Kind::downloading, fraction, ""}; }
    static ProvisioningState ready() { return {Kind::ready, 0, ""}; }
    static ProvisioningState failed(std::string message) { return {Kind::failed, 0, std::move(message)}; }
    bool operator==(const ProvisioningState&) const = default;
};

// How one engine's model comes onto the machine, and running that plan.
struct ModelProvisioner {
    using Progress = std::function<void(double)>;

    std::string engineLabel;
    double sizeGB = 0;
    std::function<bool()> isCached;
    // Fetches the model into its cache, reporting fractions; throws on failure
    // and platform::concurrency::CancelledError when stopped.
    std::function<void(const Progress&, std::stop_token)> download;
    // Optional: whether the downloaded model is intact.
    std::function<bool()> verify;

    bool isReady() const { return isCached(); }
    // Never throws: cancellation gives idle, any failure failed.
    ProvisioningState provision(const Progress& onProgress, std::stop_token stop = {}) const;
};

}  // namespace quillary
