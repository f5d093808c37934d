// Live voice activity: one chunk at a time, at most one start or end event
// per chunk, all state held by the caller.
#include <algorithm>
#include <cmath>

#include "TidewaterAudio/VAD/VadManager.hpp"

namespace tidewater {

namespace {

std::optional<double> eventTime(long long sampleIndex, bool returnSeconds, int timeResolution) {
    if (!returnSeconds) return std::nullopt;
    const double scale = std::pow(10.0, timeResolution);
    return std::round(static_cast<double>(sampleIndex) / VadManager::sampleRate * scale) / scale;
}

}  // namespace

VadStreamResult VadManager::processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                                  const VadSegmentationConfig& config, bool returnSeconds,
                                                  int timeResolution) {
    const VadResult result = processChunk(chunk, state.modelState);
    const float p = result.probability;
    const auto length = static_cast<long long>(chunk.size());
    const long long processed = state.processedSamples + length;
    const auto thresholds = config.thresholds(config_.defaultThreshold);
    const auto pad = static_cast<long long>(config.speechPadding * sampleRate);
    const auto minSilence = static_cast<long long>(config.minSilenceDuration * sampleRate);

    bool triggered = state.triggered;
    std::optional<long long> tempEnd = state.tempEndSample;
    std::optional<VadStreamEvent> event;
    if (p >= thresholds.speech) {
        if (!triggered) {
            const long long sample = std::max(0LL, processed - pad - length);
            event = VadStreamEvent{VadStreamEvent::Kind::speechStart, sample,
                                   eventTime(sample, returnSeconds, timeResolution)};
        }
        tempEnd.reset();
        triggered = true;
    } else if (p < thresholds.silence && triggered) {
        if (!tempEnd) tempEnd = processed;
        if (processed - *tempEnd >= minSilence) {
            const long long sample = std::max(0LL, *tempEnd + pad - length);
            event = VadStreamEvent{VadStreamEvent::Kind::speechEnd, sample,
                                   eventTime(sample, returnSeconds, timeResolution)};
            tempEnd.reset();
            triggered = false;
        }
    }
    return {VadStreamState{result.outputState, triggered, tempEnd, processed}, event, p};
}

}  // namespace tidewater
