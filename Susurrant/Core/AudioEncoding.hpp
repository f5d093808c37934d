#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace susurrant {

// A spectrogram in, the encoder embeddings the decoder attends to out.
class AudioEncoding {
public:
    virtual ~AudioEncoding() = default;
    virtual std::optional<std::int64_t> embedSize() const = 0;
    virtual std::optional<platform::coreml::MLMultiArray> encodeFeatures(const platform::coreml::MLMultiArray& features,
                                                                         std::stop_token stop = {}) = 0;
};

}  // namespace susurrant
