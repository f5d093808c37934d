#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtConfig.hpp"

namespace tidewater {

const TdtConfig& TdtConfig::defaultConfig() {
    static const TdtConfig config{true, 10, {0, 1, 2, 3, 4}, 8192, 20, 150, 5};
    return config;
}

}  // namespace tidewater
