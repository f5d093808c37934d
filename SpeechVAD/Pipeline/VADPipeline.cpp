#include "SpeechVAD/Pipeline/VADPipeline.hpp"

#include <cmath>
#include <string>

#include "AudioCommon/Errors/AudioModelError.hpp"

namespace speechvad {
namespace {

// Truncated toward zero, refused when not a finite sample count.
std::int64_t sampleCount(float seconds, std::int64_t sampleRate, const char* what) {
    const float samples = seconds * static_cast<float>(sampleRate);
    if (!std::isfinite(samples) || std::abs(samples) >= 9.2e18f)
        throw audiocommon::AudioModelError::invalidConfiguration(
            "VADPipeline", std::string("the ") + what + " is not a finite number of samples; check the VAD configuration");
    return static_cast<std::int64_t>(samples);
}

}  // namespace

float VADPipeline::frameDuration() const { return config.windowDuration / static_cast<float>(framesPerChunk); }

void VADPipeline::checkLimits() const {
    if (sampleRate <= 0 || framesPerChunk <= 0)
        throw audiocommon::AudioModelError::invalidConfiguration(
            "VADPipeline", "the sample rate and the frames per window must be positive");
}

std::vector<std::pair<std::int64_t, std::int64_t>> VADPipeline::windowPositions(std::int64_t numSamples) const {
    checkLimits();
    const std::int64_t window = sampleCount(config.windowDuration, sampleRate, "window");
    const std::int64_t step = sampleCount(config.windowDuration * config.stepRatio, sampleRate, "window step");
    if (numSamples < 1) return {};
    if (numSamples <= window) return {{0, numSamples}};
    if (step < 1)
        throw audiocommon::AudioModelError::invalidConfiguration(
            "VADPipeline", "the window step is shorter than one sample; raise stepRatio");
    std::vector<std::pair<std::int64_t, std::int64_t>> positions;
    for (std::int64_t start = 0; start + window <= numSamples; start += step) positions.emplace_back(start, start + window);
    if (positions.back().second < numSamples) positions.emplace_back(numSamples - window, numSamples);
    return positions;
}

std::vector<float> VADPipeline::aggregateFrames(const std::vector<std::vector<float>>& windowProbs,
                                                const std::vector<std::pair<std::int64_t, std::int64_t>>& positions,
                                                std::int64_t numSamples) const {
    checkLimits();
    if (windowProbs.size() < positions.size())
        throw audiocommon::AudioModelError::invalidConfiguration(
            "VADPipeline", "there are fewer probability lists than windows");
    const float d = frameDuration();
    const float frames = std::ceil(static_cast<float>(numSamples) / static_cast<float>(sampleRate) / d);
    if (!(frames > 0)) return {};
    const auto count = static_cast<std::size_t>(frames);
    std::vector<float> sums(count, 0.0f), counts(count, 0.0f);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // The window's first frame, then one frame per probability. Dividing
        // start + d·j by d in single precision would drop some j by one
        // (7·d / d = 6.9999…), leaving empty frames that split speech.
        const double startFrame = static_cast<double>(positions[i].first) / sampleRate / static_cast<double>(d);
        const auto first = static_cast<std::int64_t>(std::floor(startFrame + 1e-3));
        for (std::size_t j = 0; j < windowProbs[i].size(); ++j) {
            const auto k = first + static_cast<std::int64_t>(j);
            if (k < 0 || static_cast<std::size_t>(k) >= count) continue;
            sums[k] += windowProbs[i][j];
            counts[k] += 1;
        }
    }
    for (std::size_t k = 0; k < count; ++k) sums[k] = counts[k] > 0 ? sums[k] / counts[k] : 0.0f;
    return sums;
}

std::vector<SpeechSegment> VADPipeline::binarize(const std::vector<float>& probs) const {
    const float d = frameDuration();
    std::vector<SpeechSegment> segments;
    bool inSpeech = false;
    float start = 0;
    for (std::size_t i = 0; i < probs.size(); ++i) {
        const float time = d * static_cast<float>(i);
        if (!inSpeech && probs[i] >= config.onset) {
            start = time;
            inSpeech = true;
        } else if (inSpeech && probs[i] < config.offset) {
            segments.push_back({start, time});
            inSpeech = false;
        }
    }
    if (inSpeech) segments.push_back({start, d * static_cast<float>(probs.size())});
    return filterDurations(segments);
}

std::vector<SpeechSegment> VADPipeline::filterDurations(const std::vector<SpeechSegment>& segments) const {
    std::vector<SpeechSegment> kept;
    for (const SpeechSegment& segment : segments)
        if (segment.duration() >= config.minSpeechDuration) kept.push_back(segment);
    if (kept.empty()) return {};
    std::vector<SpeechSegment> merged;
    SpeechSegment current = kept.front();
    for (std::size_t i = 1; i < kept.size(); ++i) {
        if (kept[i].startTime - current.endTime < config.minSilenceDuration) {
            current.endTime = kept[i].endTime;
        } else {
            merged.push_back(current);
            current = kept[i];
        }
    }
    merged.push_back(current);
    return merged;
}

}  // namespace speechvad
