#include "TidewaterAudio/Diarizer/Core/PipelineTimings.hpp"

#include <array>
#include <utility>

namespace tidewater {
namespace {

std::array<std::pair<const char*, double>, 6> stages(const PipelineTimings& t) {
    return {{{"Model Compilation", t.modelCompilationSeconds},
             {"Audio Loading", t.audioLoadingSeconds},
             {"Segmentation", t.segmentationSeconds},
             {"Embedding Extraction", t.embeddingExtractionSeconds},
             {"Speaker Clustering", t.speakerClusteringSeconds},
             {"Post Processing", t.postProcessingSeconds}}};
}

constexpr const char* keys[] = {"modelCompilationSeconds",    "audioLoadingSeconds",       "segmentationSeconds",
                                "embeddingExtractionSeconds", "speakerClusteringSeconds",  "postProcessingSeconds",
                                "totalInferenceSeconds",      "totalProcessingSeconds"};

}  // namespace

PipelineTimings::PipelineTimings(double modelCompilation, double audioLoading, double segmentation,
                                 double embeddingExtraction, double speakerClustering, double postProcessing)
    : modelCompilationSeconds(modelCompilation),
      audioLoadingSeconds(audioLoading),
      segmentationSeconds(segmentation),
      embeddingExtractionSeconds(embeddingExtraction),
      speakerClusteringSeconds(speakerClustering),
      postProcessingSeconds(postProcessing),
      totalInferenceSeconds((segmentation + embeddingExtraction) + speakerClustering),
      totalProcessingSeconds(((((modelCompilation + audioLoading) + segmentation) + embeddingExtraction) +
                              speakerClustering) + postProcessing) {}

std::map<std::string, double> PipelineTimings::stagePercentages() const {
    if (!(totalProcessingSeconds > 0)) return {};
    std::map<std::string, double> percentages;
    for (const auto& [label, seconds] : stages(*this)) percentages[label] = seconds / totalProcessingSeconds * 100;
    return percentages;
}

std::string PipelineTimings::bottleneckStage() const {
    const auto all = stages(*this);
    auto chosen = all[0];
    for (std::size_t i = 1; i < all.size(); ++i)
        if (chosen.second < all[i].second) chosen = all[i];
    return chosen.first;
}

nlohmann::ordered_json PipelineTimings::toJSON() const {
    const double values[] = {modelCompilationSeconds,    audioLoadingSeconds,      segmentationSeconds,
                             embeddingExtractionSeconds, speakerClusteringSeconds, postProcessingSeconds,
                             totalInferenceSeconds,      totalProcessingSeconds};
    nlohmann::ordered_json json;
    for (std::size_t i = 0; i < 8; ++i) json[keys[i]] = values[i];
    return json;
}

PipelineTimings PipelineTimings::fromJSON(const nlohmann::json& json) {
    PipelineTimings timings(json.at(keys[0]).get<double>(), json.at(keys[1]).get<double>(),
                            json.at(keys[2]).get<double>(), json.at(keys[3]).get<double>(),
                            json.at(keys[4]).get<double>(), json.at(keys[5]).get<double>());
    timings.totalInferenceSeconds = json.at(keys[6]).get<double>();
    timings.totalProcessingSeconds = json.at(keys[7]).get<double>();
    return timings;
}

}  // namespace tidewater
