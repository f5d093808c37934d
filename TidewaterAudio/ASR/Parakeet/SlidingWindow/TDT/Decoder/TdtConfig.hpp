#pragma once

#include <cstdint>
#include <vector>

namespace tidewater {

// The greedy transducer decoder's settings.
struct TdtConfig {
    bool includeTokenDuration;
    std::int64_t maxSymbolsPerStep;
    // Frames advanced for each duration index of the joint network.
    std::vector<std::int64_t> durationBins;
    std::int64_t blankId;
    std::int64_t boundarySearchFrames;
    std::int64_t maxTokensPerChunk;
    std::int64_t consecutiveBlankLimit;

    static const TdtConfig& defaultConfig();

    bool operator==(const TdtConfig&) const = default;
};

}  // namespace tidewater
