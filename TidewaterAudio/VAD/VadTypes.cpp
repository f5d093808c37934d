#include "TidewaterAudio/VAD/VadTypes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tidewater {

namespace {

void require(bool holds, const char* what) {
    if (!holds) throw std::invalid_argument(std::string("VAD segmentation setting out of range: ") + what);
}

long long samplesAt(double seconds, int sampleRate) {
    const double product = seconds * sampleRate;
    if (!std::isfinite(product) || std::fabs(product) >= 9.2e18) {
        throw std::invalid_argument("VAD segment time out of range");
    }
    return static_cast<long long>(product);
}

}  // namespace

VadSegmentationConfig::VadSegmentationConfig(double minSpeechDuration, double minSilenceDuration,
                                             double maxSpeechDuration, double speechPadding,
                                             float silenceThresholdForSplit, std::optional<float> negativeThreshold,
                                             float negativeThresholdOffset, double minSilenceAtMaxSpeech,
                                             bool useMaxPossibleSilenceAtMaxSpeech)
    : minSpeechDuration(minSpeechDuration),
      minSilenceDuration(minSilenceDuration),
      maxSpeechDuration(maxSpeechDuration),
      speechPadding(speechPadding),
      silenceThresholdForSplit(silenceThresholdForSplit),
      negativeThreshold(negativeThreshold),
      negativeThresholdOffset(negativeThresholdOffset),
      minSilenceAtMaxSpeech(minSilenceAtMaxSpeech),
      useMaxPossibleSilenceAtMaxSpeech(useMaxPossibleSilenceAtMaxSpeech) {
    require(silenceThresholdForSplit >= 0 && silenceThresholdForSplit <= 1, "silenceThresholdForSplit");
    require(minSpeechDuration >= 0, "minSpeechDuration");
    require(minSilenceDuration >= 0, "minSilenceDuration");
    require(speechPadding >= 0, "speechPadding");
    require(negativeThresholdOffset >= 0, "negativeThresholdOffset");
    require(minSilenceAtMaxSpeech >= 0, "minSilenceAtMaxSpeech");
    require(maxSpeechDuration > 0, "maxSpeechDuration");
    require(!negativeThreshold || (*negativeThreshold >= 0 && *negativeThreshold <= 1), "negativeThreshold");
}

float VadSegmentationConfig::effectiveNegativeThreshold(float baseThreshold) const {
    if (negativeThreshold) return *negativeThreshold;
    return std::max(baseThreshold - negativeThresholdOffset, 0.01f);
}

VadSegmentationConfig::Thresholds VadSegmentationConfig::thresholds(float defaultThreshold) const {
    if (negativeThreshold) return {std::min(*negativeThreshold + negativeThresholdOffset, 1.0f), *negativeThreshold};
    return {defaultThreshold, std::max(defaultThreshold - negativeThresholdOffset, 0.01f)};
}

long long VadSegment::startSample(int sampleRate) const { return samplesAt(startTime, sampleRate); }
long long VadSegment::endSample(int sampleRate) const { return samplesAt(endTime, sampleRate); }

VadError VadError::modelProcessingFailed(const std::string& message) {
    return VadError(Kind::modelProcessingFailed, "Model processing failed: " + message);
}
VadError VadError::notInitialized() { return VadError(Kind::notInitialized, "VAD system not initialized"); }
VadError VadError::modelLoadingFailed() { return VadError(Kind::modelLoadingFailed, "Failed to load VAD model"); }

}  // namespace tidewater
