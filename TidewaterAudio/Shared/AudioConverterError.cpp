#include "TidewaterAudio/Shared/AudioConverterError.hpp"

namespace tidewater {

AudioConverterError AudioConverterError::conversionFailed(const std::optional<std::string>& underlying) {
    return AudioConverterError(Kind::conversionFailed,
                               "Audio conversion failed: " + underlying.value_or("Unknown error"));
}

AudioConverterError AudioConverterError::failedToCreateConverter() {
    return AudioConverterError(Kind::failedToCreateConverter, "Failed to create audio converter");
}

AudioConverterError AudioConverterError::failedToCreateBuffer() {
    return AudioConverterError(Kind::failedToCreateBuffer, "Failed to create conversion buffer");
}

AudioConverterError AudioConverterError::failedToCreateSourceFormat() {
    return AudioConverterError(Kind::failedToCreateSourceFormat,
                               "Failed to create a source audio format description for CMSampleBuffer.");
}

}  // namespace tidewater
