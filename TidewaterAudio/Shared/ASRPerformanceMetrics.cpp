#include "TidewaterAudio/Shared/ASRPerformanceMetrics.hpp"

#include <fmt/format.h>

namespace tidewater {

std::string ASRPerformanceMetrics::summary() const {
    std::string gpu = gpuUtilization ? fmt::format("{:.1f}%", *gpuUtilization) : std::string("N/A");
    return fmt::format(
        "Performance Metrics:\n- Preprocessor: {:.3f}s\n- Encoder: {:.3f}s\n- Decoder: {:.3f}s\n- Total: {:.3f}s\n"
        "- RTFx: {:.1f}x real-time\n- Peak Memory: {:.1f} MB\n- GPU Utilization: {}",
        preprocessorTime, encoderTime, decoderTime, totalProcessingTime, rtfx, peakMemoryMB, gpu);
}

nlohmann::ordered_json ASRPerformanceMetrics::toJSON() const {
    nlohmann::ordered_json json;
    json["preprocessorTime"] = preprocessorTime;
    json["encoderTime"] = encoderTime;
    json["decoderTime"] = decoderTime;
    json["totalProcessingTime"] = totalProcessingTime;
    json["rtfx"] = rtfx;
    json["peakMemoryMB"] = peakMemoryMB;
    if (gpuUtilization) json["gpuUtilization"] = *gpuUtilization;
    return json;
}

ASRPerformanceMetrics ASRPerformanceMetrics::fromJSON(const nlohmann::json& json) {
    ASRPerformanceMetrics metrics;
    metrics.preprocessorTime = json.at("preprocessorTime").get<double>();
    metrics.encoderTime = json.at("encoderTime").get<double>();
    metrics.decoderTime = json.at("decoderTime").get<double>();
    metrics.totalProcessingTime = json.at("totalProcessingTime").get<double>();
    metrics.rtfx = json.at("rtfx").get<float>();
    metrics.peakMemoryMB = json.at("peakMemoryMB").get<float>();
    if (json.contains("gpuUtilization")) metrics.gpuUtilization = json.at("gpuUtilization").get<float>();
    return metrics;
}

}  // namespace tidewater
