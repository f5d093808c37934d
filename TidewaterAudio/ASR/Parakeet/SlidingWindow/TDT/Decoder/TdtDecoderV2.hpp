#pragma once

#include "TidewaterAudio/ASR/Parakeet/ASRConfig.hpp"

namespace tidewater {

// The configuration of the older 1024-token models, whose blank is id 1024.
class TdtDecoderV2 {
public:
    static constexpr std::int64_t blankId = 1024;

    explicit TdtDecoderV2(const ASRConfig& config);
    const ASRConfig& config() const { return config_; }

private:
    ASRConfig config_;
};

}  // namespace tidewater
