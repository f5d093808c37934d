#pragma once

#include <array>
#include <cfloat>
#include <string>

#include <nlohmann/json.hpp>

namespace susurrant {

// Stage times (seconds) and run counts of a transcription; the two absolute
// times share one clock. A fresh value is the empty value every producer
// starts from.
struct TranscriptionTimings {
    double pipelineStart = DBL_MAX;
    double firstTokenTime = DBL_MAX;
    double inputAudioSeconds = 0.001;
    double modelLoading = 0;
    double prewarmLoadTime = 0;
    double encoderLoadTime = 0;
    double decoderLoadTime = 0;
    double encoderSpecializationTime = 0;
    double decoderSpecializationTime = 0;
    double tokenizerLoadTime = 0;
    double audioLoading = 0;
    double audioProcessing = 0;
    double logmels = 0;
    double encoding = 0;
    double decodingInit = 0;
    double decodingLoop = 0;
    double decodingPredictions = 0;
    double decodingFiltering = 0;
    double decodingSampling = 0;
    double decodingFallback = 0;
    double decodingWindowing = 0;
    double decodingKvCaching = 0;
    double decodingWordTimestamps = 0;
    double decodingNonPrediction = 0;
    double totalAudioProcessingRuns = 0;
    double totalLogmelRuns = 0;
    double totalEncodingRuns = 0;
    double totalDecodingLoops = 0;
    double totalKVUpdateRuns = 0;
    double totalTimestampAlignmentRuns = 0;
    double totalDecodingFallbacks = 0;
    double totalDecodingWindows = 0;
    double fullPipeline = 0;

    double tokensPerSecond() const { return totalDecodingLoops / fullPipeline; }
    double realTimeFactor() const { return fullPipeline / inputAudioSeconds; }
    double speedFactor() const { return inputAudioSeconds / fullPipeline; }

    struct Field {
        const char* name;
        double TranscriptionTimings::*member;
    };
    // The 33 fields in declaration order, named as in the coded form.
    static const std::array<Field, 33>& fields();

    // The fixed 30-line report; `totalTokens` is the tokens of the result's
    // segments.
    std::string report(long long totalTokens) const;

    bool operator==(const TranscriptionTimings&) const = default;
};

void to_json(nlohmann::json& json, const TranscriptionTimings& timings);
// Every member is required; throws JSONDecodingError.
void from_json(const nlohmann::json& json, TranscriptionTimings& timings);

}  // namespace susurrant
