#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace audiocommon {

// Why audio could not be read or converted.
class AudioLoadError : public platform::Error {
public:
    enum class Kind { unsupportedFormat, bufferCreationFailed, noFloatData, invalidWAVFile, resamplingFailed };

    // "Unsupported audio format: " + the detail.
    static AudioLoadError unsupportedFormat(const std::string& detail) {
        return {Kind::unsupportedFormat, "Unsupported audio format: " + detail};
    }
    static AudioLoadError bufferCreationFailed() { return {Kind::bufferCreationFailed, "Failed to create audio buffer"}; }
    static AudioLoadError noFloatData() { return {Kind::noFloatData, "No float channel data available"}; }
    static AudioLoadError invalidWAVFile() { return {Kind::invalidWAVFile, "Invalid WAV file format"}; }
    // Audio that could not be brought to the rate a model needs; passing it
    // on at its own rate would give wrong results without a sign.
    static AudioLoadError resamplingFailed(const std::string& detail) {
        return {Kind::resamplingFailed, "Failed to resample audio: " + detail};
    }

    Kind kind() const { return kind_; }

private:
    AudioLoadError(Kind kind, const std::string& description) : Error(description), kind_(kind) {}

    Kind kind_;
};

}  // namespace audiocommon
