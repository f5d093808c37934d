#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace tidewater {

// Seconds spent per stage of one diarization run.
class PipelineTimings {
public:
    PipelineTimings(double modelCompilationSeconds, double audioLoadingSeconds, double segmentationSeconds,
                    double embeddingExtractionSeconds, double speakerClusteringSeconds, double postProcessingSeconds);

    double modelCompilationSeconds;
    double audioLoadingSeconds;
    double segmentationSeconds;
    double embeddingExtractionSeconds;
    double speakerClusteringSeconds;
    double postProcessingSeconds;
    double totalInferenceSeconds;
    double totalProcessingSeconds;

    std::map<std::string, double> stagePercentages() const;
    std::string bottleneckStage() const;

    nlohmann::ordered_json toJSON() const;
    // The totals are taken as read. Throws nlohmann's error for a missing key.
    static PipelineTimings fromJSON(const nlohmann::json& json);
};

}  // namespace tidewater
