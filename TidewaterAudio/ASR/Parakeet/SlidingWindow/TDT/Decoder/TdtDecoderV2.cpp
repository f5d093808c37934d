#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV2.hpp"

namespace tidewater {
namespace {

ASRConfig withV2Blank(const ASRConfig& config) {
    if (config.tdtConfig().blankId == TdtDecoderV2::blankId) return config;
    TdtConfig tdt = config.tdtConfig();
    tdt.blankId = TdtDecoderV2::blankId;
    return config.withTdtConfig(tdt);
}

}  // namespace

TdtDecoderV2::TdtDecoderV2(const ASRConfig& config) : config_(withV2Blank(config)) {}

}  // namespace tidewater
