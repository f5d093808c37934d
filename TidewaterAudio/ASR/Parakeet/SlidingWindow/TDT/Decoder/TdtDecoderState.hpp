#pragma once

#include <cstdint>
#include <optional>

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace tidewater {

// The prediction network's state, carried from one decode to the next. The
// arrays are shared: copies of a state see the network write into them.
struct TdtDecoderState {
    static constexpr std::int64_t hiddenSize = 640;

    platform::coreml::MLMultiArray hiddenState;
    platform::coreml::MLMultiArray cellState;
    std::optional<std::int64_t> lastToken;
    std::optional<platform::coreml::MLMultiArray> predictorOutput;
    // Frames the previous decode ran past its chunk's end; may be negative.
    std::optional<std::int64_t> timeJump;

    // Throws the allocator's error when the arrays cannot be made.
    explicit TdtDecoderState(std::int64_t decoderLayers);
    // Like the constructor, but the failure is an ASRError a transcription reports.
    static TdtDecoderState make(std::int64_t decoderLayers);

    void reset();
    // Takes "h_out" and "c_out" from a prediction when present.
    void update(const platform::coreml::MLFeatureProvider& outputs);
};

}  // namespace tidewater
