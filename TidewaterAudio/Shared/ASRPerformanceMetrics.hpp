#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tidewater {

// Where the time of one transcription went.
struct ASRPerformanceMetrics {
    double preprocessorTime = 0;
    double encoderTime = 0;
    double decoderTime = 0;
    double totalProcessingTime = 0;
    float rtfx = 0;
    float peakMemoryMB = 0;
    std::optional<float> gpuUtilization;

    std::string summary() const;

    nlohmann::ordered_json toJSON() const;
    // Throws nlohmann's error when a required key is missing or mistyped.
    static ASRPerformanceMetrics fromJSON(const nlohmann::json& json);
};

}  // namespace tidewater
