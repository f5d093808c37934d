#include <algorithm>
#include <cmath>
#include <limits>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"

namespace tidewater {
namespace {

constexpr std::int64_t maxModelSamples = 240000;
constexpr std::int64_t melHop = 160;
constexpr std::int64_t frameSamples = 1280;
constexpr std::int64_t seamMargin = 7680;

std::int64_t roundedToFrames(std::int64_t samples) { return samples / frameSamples * frameSamples; }

struct SearchResult {
    std::int64_t best;
    float bestEnergy;
    std::vector<float> energies;
};

float median(std::vector<float> energies) {
    std::sort(energies.begin(), energies.end());
    return energies[energies.size() / 2];
}

bool quietEnough(float bestEnergy, float medianEnergy, float fraction) {
    return (medianEnergy > 0 && bestEnergy <= fraction * medianEnergy) || (medianEnergy <= 0 && bestEnergy <= 0);
}

}  // namespace

ChunkProcessor::ChunkProcessor(std::shared_ptr<const AudioSampleSource> sampleSource, std::int64_t totalSamples,
                               double overlapSeconds, std::int64_t melContextSamples,
                               std::int64_t noMelWarmupPrefixFrames)
    : sampleSource_(std::move(sampleSource)),
      totalSamples_(totalSamples),
      overlapSeconds_(overlapSeconds),
      melContextSamples_(melContextSamples),
      noMelWarmupPrefixFrames_(noMelWarmupPrefixFrames) {}

ChunkProcessor::Layout ChunkProcessor::chunkLayout(bool melChunkContext,
                                                   std::optional<AsrModelVersion> modelVersion) const {
    const std::int64_t context = melChunkContext ? melContextSamples_ : 0;
    std::int64_t chunk = maxModelSamples - context - melHop;
    if (chunk <= frameSamples) chunk = frameSamples;
    chunk = roundedToFrames(chunk);
    const bool warmup = !melChunkContext && modelVersion == AsrModelVersion::v3;
    const std::int64_t warmupPrefix = warmup ? noMelWarmupPrefixFrames_ * frameSamples : 0;
    return Layout{chunk, strideSamples(chunk), context, warmupPrefix};
}

std::int64_t ChunkProcessor::strideSamples(std::int64_t chunkSamples) const {
    const auto overlapSamples = static_cast<std::int64_t>(overlapSeconds_ * 16000);
    const std::int64_t overlap = roundedToFrames(std::min(chunkSamples / 2, overlapSamples));
    std::int64_t stride = chunkSamples - overlap;
    if (stride <= frameSamples) stride = frameSamples;
    return roundedToFrames(stride);
}

std::vector<ChunkStartDecision> ChunkProcessor::regularChunkStarts(std::int64_t strideSamples) const {
    std::vector<ChunkStartDecision> plan{{0, false}};
    for (std::int64_t start = strideSamples; start < totalSamples_; start += strideSamples) plan.push_back({start, false});
    return plan;
}

float ChunkProcessor::meanSquare(std::int64_t from, std::int64_t to) const {
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, totalSamples_);
    if (to <= from) return 0;
    std::vector<float> window(static_cast<std::size_t>(to - from), 0.0f);
    sampleSource_->copySamples(window.data(), from, to - from);
    float sum = 0;
    for (float sample : window) sum += sample * sample;
    return sum / static_cast<float>(window.size());
}

float ChunkProcessor::frameEnergy(std::int64_t candidate) const {
    return meanSquare(candidate - frameSamples, candidate + frameSamples);
}

float ChunkProcessor::boundaryEnergyScore(std::int64_t centre, std::int64_t halfWindowSamples) const {
    return meanSquare(centre - halfWindowSamples, centre + halfWindowSamples);
}

bool ChunkProcessor::shouldUseWarmupPrefix(std::int64_t at) const {
    constexpr std::int64_t probeWindow = 320;
    constexpr std::int64_t quietSpan = 3200;
    constexpr std::int64_t longestProbe = 8000;
    std::int64_t offset = 0;
    while (true) {
        const std::int64_t position = at + offset;
        if (position >= totalSamples_) return true;
        const std::int64_t length = std::min({probeWindow, totalSamples_ - position, longestProbe - offset});
        if (length < 1) return true;
        std::vector<float> window(static_cast<std::size_t>(length), 0.0f);
        sampleSource_->copySamples(window.data(), position, length);
        float sum = 0;
        for (float sample : window) sum += sample * sample;
        const float rms = std::sqrt(sum / static_cast<float>(length));
        if (std::isnan(rms) || rms >= 0.003f) return true;
        offset += length;
        if (offset >= quietSpan) return false;
    }
}

std::vector<ChunkStartDecision> ChunkProcessor::silenceAlignedChunkStarts(std::int64_t chunkSamples,
                                                                          std::int64_t strideSamples,
                                                                          bool canUseWarmupPrefix) const {
    std::vector<ChunkStartDecision> plan{{0, false}};
    std::int64_t previous = 0;
    const std::int64_t lastFrame = (totalSamples_ - 1) / frameSamples;
    for (std::int64_t nominal = strideSamples; nominal < totalSamples_; nominal += strideSamples) {
        const std::int64_t latest = previous + chunkSamples - seamMargin;
        const std::int64_t nominalFrame = nominal / frameSamples;
        const std::int64_t fallback = std::min(latest, std::max(nominalFrame * frameSamples, previous + frameSamples));
        auto search = [&](std::int64_t reach) {
            SearchResult result{fallback, std::numeric_limits<float>::max(), {}};
            const std::int64_t last = std::min(nominalFrame + reach, lastFrame);
            for (std::int64_t frame = std::max<std::int64_t>(1, nominalFrame - reach); frame <= last; ++frame) {
                const std::int64_t candidate = frame * frameSamples;
                if (candidate <= previous || candidate > latest) continue;
                const float energy = frameEnergy(candidate);
                result.energies.push_back(energy);
                if (energy < result.bestEnergy) {
                    result.best = candidate;
                    result.bestEnergy = energy;
                }
            }
            return result;
        };

        std::optional<std::int64_t> chosen;
        bool warm = false;
        const auto wide = search(50);
        if (!wide.energies.empty()) {
            const float wideMedian = median(wide.energies);
            if (quietEnough(wide.bestEnergy, wideMedian, 0.05f)) {
                chosen = wide.best;
                if (canUseWarmupPrefix) {
                    warm = shouldUseWarmupPrefix(wide.best);
                    const std::int64_t nextLatest = wide.best + chunkSamples - seamMargin;
                    if (wideMedian > 0 && warm && wide.best < fallback && nextLatest < totalSamples_) {
                        const float fallbackScore = boundaryEnergyScore(fallback, frameSamples);
                        const float nextScore = boundaryEnergyScore(nextLatest, frameSamples);
                        const float limit = 0.8f * wideMedian;
                        if (limit < fallbackScore && limit < nextScore) {
                            chosen = fallback;
                            warm = false;
                        }
                    }
                }
            }
        }
        if (!chosen) {
            const auto narrow = search(6);
            chosen = fallback;
            if (!narrow.energies.empty() && quietEnough(narrow.bestEnergy, median(narrow.energies), 0.35f))
                chosen = narrow.best;
        }
        const std::int64_t start = *chosen > previous ? *chosen : std::min(totalSamples_, previous + strideSamples);
        plan.push_back({start, warm});
        previous = start;
    }
    return plan;
}

}  // namespace tidewater
