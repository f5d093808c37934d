#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Susurrant/Core/TranscriptionTimings.hpp"

namespace susurrant {

// One window's decoding after a step, as handed to the caller's callback.
struct TranscriptionProgress {
    TranscriptionTimings timings;
    std::string text;
    std::vector<std::int64_t> tokens;
    std::optional<float> temperature;
    std::optional<float> avgLogprob;
    std::optional<float> compressionRatio;
    std::int64_t windowId = 0;
};

// False asks the decoder to end the current window early; true or nothing
// lets it go on. May be called on any thread.
using TranscriptionCallback = std::function<std::optional<bool>(const TranscriptionProgress&)>;

}  // namespace susurrant
