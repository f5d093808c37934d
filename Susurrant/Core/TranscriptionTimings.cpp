#include "Susurrant/Core/TranscriptionTimings.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Utilities/JSONReading.hpp"
#include "Susurrant/Utilities/NumberText.hpp"

namespace susurrant {

namespace {

using T = TranscriptionTimings;

std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string padded(std::string label, std::size_t width) {
    if (label.size() < width) label.append(width - label.size(), ' ');
    return label;
}

}  // namespace

const std::array<T::Field, 33>& T::fields() {
    static const std::array<Field, 33> list{{
        {"pipelineStart", &T::pipelineStart},
        {"firstTokenTime", &T::firstTokenTime},
        {"inputAudioSeconds", &T::inputAudioSeconds},
        {"modelLoading", &T::modelLoading},
        {"prewarmLoadTime", &T::prewarmLoadTime},
        {"encoderLoadTime", &T::encoderLoadTime},
        {"decoderLoadTime", &T::decoderLoadTime},
        {"encoderSpecializationTime", &T::encoderSpecializationTime},
        {"decoderSpecializationTime", &T::decoderSpecializationTime},
        {"tokenizerLoadTime", &T::tokenizerLoadTime},
        {"audioLoading", &T::audioLoading},
        {"audioProcessing", &T::audioProcessing},
        {"logmels", &T::logmels},
        {"encoding", &T::encoding},
        {"decodingInit", &T::decodingInit},
        {"decodingLoop", &T::decodingLoop},
        {"decodingPredictions", &T::decodingPredictions},
        {"decodingFiltering", &T::decodingFiltering},
        {"decodingSampling", &T::decodingSampling},
        {"decodingFallback", &T::decodingFallback},
        {"decodingWindowing", &T::decodingWindowing},
        {"decodingKvCaching", &T::decodingKvCaching},
        {"decodingWordTimestamps", &T::decodingWordTimestamps},
        {"decodingNonPrediction", &T::decodingNonPrediction},
        {"totalAudioProcessingRuns", &T::totalAudioProcessingRuns},
        {"totalLogmelRuns", &T::totalLogmelRuns},
        {"totalEncodingRuns", &T::totalEncodingRuns},
        {"totalDecodingLoops", &T::totalDecodingLoops},
        {"totalKVUpdateRuns", &T::totalKVUpdateRuns},
        {"totalTimestampAlignmentRuns", &T::totalTimestampAlignmentRuns},
        {"totalDecodingFallbacks", &T::totalDecodingFallbacks},
        {"totalDecodingWindows", &T::totalDecodingWindows},
        {"fullPipeline", &T::fullPipeline},
    }};
    return list;
}

std::string T::report(long long totalTokens) const {
    // A NaN in either makes the comparison undecided; the loop time is taken then.
    double total = (fullPipeline > decodingLoop ? fullPipeline : decodingLoop) * 1000;
    struct Stage {
        const char* label;
        double time;
        double runs;
    };
    const std::vector<Stage> stages{
        {"Audio Load:", audioLoading, 1},
        {"Audio Processing:", audioProcessing, totalAudioProcessingRuns},
        {"Mels:", logmels, totalLogmelRuns},
        {"Encoding:", encoding, totalEncodingRuns},
        {"Matrices Init:", decodingInit, 1},
        {"Decoding:", decodingPredictions, totalDecodingLoops},
        {"Non-inference:", decodingNonPrediction, totalDecodingLoops},
        {"- Logit Filtering:", decodingFiltering, totalDecodingLoops},
        {"- Sampling:", decodingSampling, totalDecodingLoops},
        {"- Kv Caching:", decodingKvCaching, totalKVUpdateRuns},
        {"- Word Timestamps:", decodingWordTimestamps, totalTimestampAlignmentRuns},
        {"- Windowing:", decodingWindowing - decodingWordTimestamps, totalDecodingWindows},
        {"Fallbacks:", decodingFallback, totalDecodingFallbacks},
        {"Decoding Full Loop:", decodingLoop, totalDecodingLoops},
    };
    std::vector<std::string> lines{"---- Transcription Timings ----"};
    for (const Stage& stage : stages) {
        lines.push_back(padded(stage.label, 21) +
                        hollowfen::Logging::formatTimeWithPercentage(stage.time, stage.runs, total));
    }
    lines.emplace_back("-------------------------------");
    double rtf = fullPipeline / inputAudioSeconds;
    const std::vector<std::pair<const char*, std::string>> summary{
        {"Model Load Time:", printed("%.2f", modelLoading) + " seconds"},
        {"- Prewarm:", printed("%.2f", prewarmLoadTime) + " seconds"},
        {"- Encoder:", printed("%.2f", encoderLoadTime) + " seconds"},
        {"- Decoder:", printed("%.2f", decoderLoadTime) + " seconds"},
        {"- Tokenizer:", printed("%.2f", tokenizerLoadTime) + " seconds"},
        {"Inference Duration (Global):", printed("%.2f", fullPipeline) + " seconds"},
        {"- Decoding Loop (Avg/window):", printed("%.2f", decodingLoop / totalAudioProcessingRuns) + " seconds"},
        {"- Audio Windows:", printed("%.2f", totalAudioProcessingRuns)},
        {"Time to first token:", printed("%.2f", firstTokenTime - pipelineStart) + " seconds"},
        {"Total Tokens:", std::to_string(totalTokens)},
        {"Tokens per Second:", printed("%.2f", totalDecodingLoops / fullPipeline) + " tok/s"},
        {"Real Time Factor:", printed("%.3f", rtf)},
        {"Speed Factor:", printed("%.3f", 1 / rtf)},
        {"Fallbacks:", doubleText(totalDecodingFallbacks)},
    };
    for (const auto& [label, value] : summary) lines.push_back(padded(label, 31) + value);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

void to_json(nlohmann::json& json, const TranscriptionTimings& timings) {
    json = nlohmann::json::object();
    for (const auto& field : TranscriptionTimings::fields()) json[field.name] = timings.*field.member;
}

void from_json(const nlohmann::json& json, TranscriptionTimings& timings) {
    TranscriptionTimings decoded;
    for (const auto& field : TranscriptionTimings::fields()) {
        decoded.*field.member = jsonreading::read<double>(json, field.name);
    }
    timings = decoded;
}

}  // namespace susurrant
