#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Platform/Errors/Error.hpp"

namespace tidewater {

struct VadConfig {
    // Probability at or above which a chunk counts as speech.
    float defaultThreshold = 0.85f;
    platform::coreml::MLComputeUnits computeUnits = platform::coreml::MLComputeUnits::cpuAndNeuralEngine;

    static VadConfig defaultConfig() { return {}; }
};

// The recurrent state handed from chunk to chunk.
struct VadState {
    static constexpr int contextLength = 64;

    std::vector<float> hiddenState;
    std::vector<float> cellState;
    // The last 64 samples of the previous chunk.
    std::vector<float> context;

    static VadState initial() { return {std::vector<float>(128), std::vector<float>(128), std::vector<float>(64)}; }
};

struct VadResult {
    float probability = 0;
    bool isVoiceActive = false;
    double processingTime = 0;
    VadState outputState;
};

// Durations in seconds, taken to samples at 16 kHz by truncation.
class VadSegmentationConfig {
public:
    // Throws std::invalid_argument for a value outside its limits.
    explicit VadSegmentationConfig(double minSpeechDuration = 0.15, double minSilenceDuration = 0.75,
                                   double maxSpeechDuration = 14.0, double speechPadding = 0.1,
                                   float silenceThresholdForSplit = 0.3f,
                                   std::optional<float> negativeThreshold = std::nullopt,
                                   float negativeThresholdOffset = 0.15f, double minSilenceAtMaxSpeech = 0.098,
                                   bool useMaxPossibleSilenceAtMaxSpeech = true);

    double minSpeechDuration;
    double minSilenceDuration;
    // Positive infinity never splits.
    double maxSpeechDuration;
    double speechPadding;
    float silenceThresholdForSplit;
    std::optional<float> negativeThreshold;
    float negativeThresholdOffset;
    double minSilenceAtMaxSpeech;
    bool useMaxPossibleSilenceAtMaxSpeech;

    float effectiveNegativeThreshold(float baseThreshold) const;
    struct Thresholds {
        float speech;
        float silence;
    };
    // The speech and silence thresholds both segmentation and streaming use.
    Thresholds thresholds(float defaultThreshold) const;
};

struct VadSegment {
    double startTime = 0;
    double endTime = 0;

    double duration() const { return endTime - startTime; }
    long long startSample(int sampleRate) const;
    long long endSample(int sampleRate) const;
    long long sampleCount(int sampleRate) const { return endSample(sampleRate) - startSample(sampleRate); }
};

struct VadStreamState {
    VadState modelState;
    bool triggered = false;
    // Processed-sample count at the end of the first silent chunk of the
    // current run of silence.
    std::optional<long long> tempEndSample;
    long long processedSamples = 0;

    static VadStreamState initial() { return {VadState::initial(), false, std::nullopt, 0}; }
};

struct VadStreamEvent {
    enum class Kind { speechStart, speechEnd };

    Kind kind;
    long long sampleIndex = 0;
    std::optional<double> time;

    bool isStart() const { return kind == Kind::speechStart; }
    bool isEnd() const { return kind == Kind::speechEnd; }
};

struct VadStreamResult {
    VadStreamState state;
    std::optional<VadStreamEvent> event;
    float probability = 0;
};

class VadError : public platform::Error {
public:
    enum class Kind { modelProcessingFailed, notInitialized, modelLoadingFailed };

    static VadError modelProcessingFailed(const std::string& message);
    static VadError notInitialized();
    static VadError modelLoadingFailed();

    Kind kind() const { return kind_; }

private:
    VadError(Kind kind, const std::string& text) : platform::Error(text), kind_(kind) {}
    Kind kind_;
};

}  // namespace tidewater
