#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDurationMapping.hpp"

#include <string>

#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"

namespace tidewater::TdtDurationMapping {

std::int64_t mapDurationBin(std::int64_t binIndex, const std::vector<std::int64_t>& durationBins) {
    if (binIndex < 0 || binIndex >= static_cast<std::int64_t>(durationBins.size()))
        throw ASRError::processingFailed("Duration bin index out of range: " + std::to_string(binIndex));
    return durationBins[static_cast<std::size_t>(binIndex)];
}

}  // namespace tidewater::TdtDurationMapping
