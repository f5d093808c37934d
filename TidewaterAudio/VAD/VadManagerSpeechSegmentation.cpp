// Speech regions from chunk probabilities: hysteresis between two thresholds,
// minimum speech and silence, splitting of over-long regions at their best
// silence, and padding.
#include <algorithm>
#include <cmath>

#include "TidewaterAudio/VAD/VadManager.hpp"

namespace tidewater {

namespace {

constexpr long long rate = VadManager::sampleRate;

long long samplesOf(double seconds) { return static_cast<long long>(seconds * rate); }

struct CandidateSilence {
    long long start;
    long long duration;
    float minProbability;
};

// The silence to split an over-long region at, or none when there is none.
std::optional<CandidateSilence> splitCandidate(const std::vector<CandidateSilence>& candidates,
                                               const VadSegmentationConfig& config) {
    if (candidates.empty()) return std::nullopt;
    const auto longest = [](auto begin, auto end, auto&& accept) {
        std::optional<CandidateSilence> best;
        for (auto it = begin; it != end; ++it) {
            if (accept(*it) && (!best || it->duration > best->duration)) best = *it;
        }
        return best;
    };
    const auto qualifying = longest(candidates.begin(), candidates.end(), [&](const CandidateSilence& c) {
        return c.minProbability <= config.silenceThresholdForSplit;
    });
    if (qualifying) return qualifying;
    if (config.useMaxPossibleSilenceAtMaxSpeech) {
        return longest(candidates.begin(), candidates.end(), [](const CandidateSilence&) { return true; });
    }
    return candidates.back();
}

void padRanges(std::vector<VadManager::SampleRange>& ranges, long long pad, long long audioLength) {
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        if (k == 0) ranges[0].start = std::max(0LL, ranges[0].start - pad);
        if (k + 1 < ranges.size()) {
            auto& next = ranges[k + 1];
            const long long gap = next.start - ranges[k].end;
            const long long grow = gap < 2 * pad ? gap / 2 : pad;
            ranges[k].end = std::min(ranges[k].end + grow, audioLength);
            next.start = std::max(0LL, next.start - grow);
        } else {
            ranges[k].end = std::min(ranges[k].end + pad, audioLength);
        }
    }
}

}  // namespace

std::vector<VadManager::SampleRange> VadManager::detectSpeechSampleRanges(const std::vector<float>& probabilities,
                                                                          long long audioLength,
                                                                          VadSegmentationConfig::Thresholds thresholds,
                                                                          const VadSegmentationConfig& config) {
    const long long minSpeech = samplesOf(config.minSpeechDuration);
    const long long minSilence = samplesOf(config.minSilenceDuration);
    const long long pad = samplesOf(config.speechPadding);
    const long long minSilenceAtMax = samplesOf(config.minSilenceAtMaxSpeech);
    std::optional<long long> maxSpeech;
    if (!std::isinf(config.maxSpeechDuration)) {
        maxSpeech = std::max(0LL, samplesOf(config.maxSpeechDuration) - chunkSize - 2 * pad);
    }

    bool triggered = false;
    long long start = 0;
    std::optional<long long> tempEnd;
    std::optional<float> minProb;
    std::vector<CandidateSilence> candidates;
    std::vector<SampleRange> ranges;
    const auto endRegion = [&] {
        triggered = false;
        tempEnd.reset();
        minProb.reset();
    };
    // A silence long enough closes the region at its start.
    const auto closeOnLongSilence = [&](long long cur) {
        if (cur - *tempEnd < minSilence) return;
        if (start < *tempEnd && *tempEnd - start >= minSpeech)
            ranges.push_back({start, std::min(*tempEnd, audioLength)});
        endRegion();
        candidates.clear();
    };

    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const float p = probabilities[i];
        const long long cur = static_cast<long long>(i) * chunkSize;
        if (p >= thresholds.speech) {
            if (tempEnd && cur - *tempEnd > minSilenceAtMax) {
                candidates.push_back({*tempEnd, cur - *tempEnd, minProb.value_or(1.0f)});
            }
            tempEnd.reset();
            minProb.reset();
            if (!triggered) {
                triggered = true;
                start = cur;
                continue;
            }
        } else if (!triggered) {
            continue;
        }

        if (maxSpeech && cur - start > *maxSpeech) {
            const std::optional<CandidateSilence> chosen = splitCandidate(candidates, config);
            const long long split = chosen ? chosen->start : cur;
            if (start < split && split - start >= minSpeech) ranges.push_back({start, std::min(split, audioLength)});
            candidates.clear();
            if (!chosen || chosen->start + chosen->duration >= cur) {
                endRegion();
                continue;
            }
            // The region goes on from the end of the silence it was split at.
            start = chosen->start + chosen->duration;
            if (p >= thresholds.silence) {
                tempEnd.reset();
                minProb.reset();
                continue;
            }
            tempEnd = cur;
            minProb = p;
            closeOnLongSilence(cur);
            continue;
        }

        if (p < thresholds.silence) {
            if (!tempEnd) tempEnd = cur;
            minProb = minProb ? std::min(*minProb, p) : p;
            closeOnLongSilence(cur);
        }
    }
    if (triggered && start < audioLength && audioLength - start >= minSpeech) ranges.push_back({start, audioLength});

    padRanges(ranges, pad, audioLength);
    std::vector<SampleRange> clamped;
    for (const SampleRange& range : ranges) {
        const long long s = std::max(0LL, std::min(range.start, audioLength));
        const long long e = std::max(s, std::min(range.end, audioLength));
        if (s < e) clamped.push_back({s, e});
    }
    return clamped;
}

std::vector<VadSegment> VadManager::segmentSpeech(const std::vector<VadResult>& results, long long totalSamples,
                                                  const VadSegmentationConfig& config) const {
    if (results.empty() || totalSamples <= 0) return {};
    std::vector<float> probabilities;
    probabilities.reserve(results.size());
    for (const VadResult& result : results) probabilities.push_back(result.probability);
    std::vector<VadSegment> segments;
    for (const SampleRange& range :
         detectSpeechSampleRanges(probabilities, totalSamples, config.thresholds(config_.defaultThreshold), config)) {
        const long long s = std::max(0LL, std::min(range.start, totalSamples));
        const long long e = std::max(s, std::min(range.end, totalSamples));
        segments.push_back({static_cast<double>(s) / rate, static_cast<double>(e) / rate});
    }
    return segments;
}

std::vector<VadSegment> VadManager::segmentSpeech(std::span<const float> samples, const VadSegmentationConfig& config) {
    return segmentSpeech(processAudioSamples(samples), static_cast<long long>(samples.size()), config);
}

std::vector<std::vector<float>> VadManager::segmentSpeechAudio(std::span<const float> samples,
                                                               const VadSegmentationConfig& config) {
    const auto count = static_cast<long long>(samples.size());
    std::vector<std::vector<float>> pieces;
    for (const VadSegment& segment : segmentSpeech(samples, config)) {
        const long long from = std::min(std::max(0LL, static_cast<long long>(segment.startTime * rate)), count);
        const long long to = std::max(from, std::min(static_cast<long long>(segment.endTime * rate), count));
        pieces.emplace_back(samples.begin() + from, samples.begin() + to);
    }
    return pieces;
}

}  // namespace tidewater
