#pragma once

#include <cstdint>
#include <optional>

namespace tidewater {

// Consistent speaker-count bounds for a number of embeddings.
struct SpeakerCountConstraints {
    std::optional<std::int64_t> numSpeakers;
    std::int64_t minSpeakers;
    std::int64_t maxSpeakers;

    // An exact count pins both bounds; bounds are kept within 1 … the number
    // of embeddings, and a minimum above the maximum is lowered to it.
    static SpeakerCountConstraints resolve(std::int64_t numEmbeddings, std::optional<std::int64_t> numSpeakers,
                                           std::optional<std::int64_t> minSpeakers,
                                           std::optional<std::int64_t> maxSpeakers);

    bool operator==(const SpeakerCountConstraints&) const = default;
};

}  // namespace tidewater
