#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace susurrant {

// One window of samples in, its log-mel spectrogram out.
class FeatureExtracting {
public:
    virtual ~FeatureExtracting() = default;
    virtual std::optional<std::int64_t> melCount() const = 0;
    virtual std::optional<std::int64_t> windowSamples() const = 0;
    virtual std::optional<platform::coreml::MLMultiArray> logMelSpectrogram(const platform::coreml::MLMultiArray& audio,
                                                                            std::stop_token stop = {}) = 0;
};

}  // namespace susurrant
