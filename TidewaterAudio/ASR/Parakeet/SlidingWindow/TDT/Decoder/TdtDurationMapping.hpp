#pragma once

#include <cstdint>
#include <vector>

namespace tidewater::TdtDurationMapping {

// Frames the joint network's duration index stands for; throws ASRError for
// an index outside the bins.
std::int64_t mapDurationBin(std::int64_t binIndex, const std::vector<std::int64_t>& durationBins);

}  // namespace tidewater::TdtDurationMapping
