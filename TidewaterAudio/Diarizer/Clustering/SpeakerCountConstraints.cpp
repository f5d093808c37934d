#include "TidewaterAudio/Diarizer/Clustering/SpeakerCountConstraints.hpp"

#include <algorithm>
#include <string>

#include "TidewaterAudio/Shared/AppLogger.hpp"

namespace tidewater {
namespace {

const AppLogger& logger() {
    static const AppLogger instance("SpeakerCountConstraints");
    return instance;
}

}  // namespace

SpeakerCountConstraints SpeakerCountConstraints::resolve(std::int64_t numEmbeddings,
                                                         std::optional<std::int64_t> numSpeakers,
                                                         std::optional<std::int64_t> minSpeakers,
                                                         std::optional<std::int64_t> maxSpeakers) {
    std::int64_t upper = numSpeakers.value_or(maxSpeakers.value_or(numEmbeddings));
    upper = std::max<std::int64_t>(std::min(upper, numEmbeddings), 1);
    std::int64_t lower = numSpeakers.value_or(minSpeakers.value_or(1));
    lower = std::max<std::int64_t>(std::min(lower, numEmbeddings), 1);
    if (lower > upper) {
        logger().warning("minSpeakers (" + std::to_string(lower) + ") > maxSpeakers (" + std::to_string(upper) +
                         "); clamping minSpeakers to " + std::to_string(upper));
        lower = upper;
    }
    const std::optional<std::int64_t> exact = lower == upper ? std::optional(lower) : numSpeakers;
    logger().debug("Resolved constraints: numSpeakers=" + (exact ? std::to_string(*exact) : std::string("nil")) +
                   ", min=" + std::to_string(lower) + ", max=" + std::to_string(upper));
    return {exact, lower, upper};
}

}  // namespace tidewater
