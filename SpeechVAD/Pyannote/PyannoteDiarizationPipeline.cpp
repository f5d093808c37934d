#include "SpeechVAD/Pyannote/PyannoteDiarizationPipeline.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Diarization/DiarizationHelpers.hpp"
#include "SpeechVAD/Segmentation/PowersetDecoder.hpp"

namespace speechvad {
namespace {

using audiocommon::DiarizedSegment;
using audiocommon::SpeechSegment;

// One network output frame of a 10-second window (10 / 589 s).
constexpr float frameDuration = 0.016977929f;
constexpr float leastSpeechShare = 0.5f;
constexpr int localSpeakers = 3;

struct Window {
    std::int64_t startSample = 0;
    std::int64_t endSample = 0;
};

struct WindowProbs {
    Window window;
    std::array<std::vector<float>, localSpeakers> tracks;
};

struct Region {
    float start = 0;
    float end = 0;
};

// Windows of `length` at half-length steps, and one aligned with the end
// when the last of them stops short of it.
std::vector<Window> placeWindows(std::int64_t samples, std::int64_t length) {
    if (length >= samples) return {{0, samples}};
    std::vector<Window> windows;
    for (std::int64_t start = 0; start + length <= samples; start += length / 2) windows.push_back({start, start + length});
    if (windows.back().endSample < samples) windows.push_back({samples - length, samples});
    return windows;
}

// Hysteresis over one track; times in seconds from the window's start.
std::vector<Region> binarise(const std::vector<float>& track, const DiarizationConfig& config) {
    std::vector<Region> regions;
    std::optional<float> start;
    for (std::size_t k = 0; k < track.size(); ++k) {
        const float time = static_cast<float>(k) * frameDuration;
        if (!start && track[k] >= config.onset) {
            start = time;
        } else if (start && track[k] < config.offset) {
            regions.push_back({*start, time});
            start.reset();
        }
    }
    if (start) regions.push_back({*start, static_cast<float>(track.size()) * frameDuration});
    return regions;
}

// The recording's samples of the frames where `speaker` speaks and no
// other local speaker reaches the offset.
std::vector<float> soloSpeech(const WindowProbs& probs, int speaker, const std::vector<float>& samples,
                              float sampleRate, const DiarizationConfig& config) {
    const std::vector<float>& track = probs.tracks[static_cast<std::size_t>(speaker)];
    const auto frames = static_cast<std::int64_t>(track.size());
    const auto total = static_cast<std::int64_t>(samples.size());
    std::vector<float> solo;
    for (const Region& region : binarise(track, config)) {
        const auto first = static_cast<std::int64_t>(region.start / frameDuration);
        const std::int64_t last = std::min(frames, static_cast<std::int64_t>(region.end / frameDuration));
        for (std::int64_t k = first; k < last; ++k) {
            bool alone = true;
            for (int other = 0; other < localSpeakers; ++other) {
                if (other != speaker && probs.tracks[static_cast<std::size_t>(other)][static_cast<std::size_t>(k)] >= config.offset) alone = false;
            }
            if (!alone) continue;
            const std::int64_t from =
                probs.window.startSample + static_cast<std::int64_t>(static_cast<float>(k) * frameDuration * sampleRate);
            const std::int64_t to = std::min(
                total, probs.window.startSample +
                           static_cast<std::int64_t>(static_cast<float>(k + 1) * frameDuration * sampleRate));
            if (from < to) solo.insert(solo.end(), samples.begin() + from, samples.begin() + to);
        }
    }
    return solo;
}

// The part of the recording a window speaks for: halfway to its neighbours.
Region ownedInterval(const std::vector<Window>& windows, std::size_t index, float sampleRate, float duration) {
    const auto seconds = [sampleRate](std::int64_t sample) { return static_cast<float>(sample) / sampleRate; };
    const Window& window = windows[index];
    const float lower = index == 0 ? 0.0f : (seconds(window.startSample) + seconds(windows[index - 1].endSample)) / 2;
    const float upper = index + 1 == windows.size()
                            ? duration
                            : (seconds(window.endSample) + seconds(windows[index + 1].startSample)) / 2;
    return {lower, upper};
}

// The segment cut to the detected speech it overlaps, or nothing when that
// speech covers less than half of it or is too short.
std::optional<Region> trimToSpeech(Region segment, const std::vector<SpeechSegment>& speech,
                                   const DiarizationConfig& config) {
    if (segment.end - segment.start <= 0) return std::nullopt;
    float covered = 0;
    std::optional<float> earliest, latest;
    for (const SpeechSegment& part : speech) {
        const float start = std::max(part.startTime, segment.start);
        const float end = std::min(part.endTime, segment.end);
        if (!(start < end)) continue;
        covered += end - start;
        earliest = std::min(earliest.value_or(start), start);
        latest = std::max(latest.value_or(end), end);
    }
    if (!earliest || covered / (segment.end - segment.start) < leastSpeechShare) return std::nullopt;
    if (*latest - *earliest < config.minSpeechDuration) return std::nullopt;
    return Region{*earliest, *latest};
}

bool asked(const PyannoteDiarizationPipeline::RunProgress& handler, float fraction, const std::string& text) {
    return !handler || handler(fraction, text);
}

PyannoteDiarizationPipeline::Stages modelStages(const std::shared_ptr<SegmentationModel>& segmentation,
                                                const std::shared_ptr<WeSpeakerModel>& embedding,
                                                const std::shared_ptr<SileroVADModel>& vad, std::int64_t rate) {
    PyannoteDiarizationPipeline::Stages stages;
    stages.segment = [segmentation](const std::vector<float>& window) {
        const auto length = static_cast<std::int64_t>(window.size());
        platform::mlx::MLXArray speakers =
            PowersetDecoder::speakerProbabilities((*segmentation)(platform::mlx::MLXArray(window, {1, 1, length})));
        const std::vector<float> values = speakers.toVector<float>();  // [1, frames, 3]
        std::array<std::vector<float>, localSpeakers> tracks;
        for (std::size_t i = 0; i < values.size(); ++i) tracks[i % localSpeakers].push_back(values[i]);
        return tracks;
    };
    stages.embed = [embedding, rate](const std::vector<float>& audio) { return embedding->embed(audio, rate); };
    if (vad) {
        stages.detectSpeech = [vad, rate](const std::vector<float>& audio) {
            return vad->detectSpeech(audio, rate, VADConfig::sileroDefault());
        };
    }
    return stages;
}

}  // namespace

PyannoteDiarizationPipeline::PyannoteDiarizationPipeline(std::shared_ptr<SegmentationModel> segmentationModel,
                                                         SegmentationConfig segConfig,
                                                         std::shared_ptr<WeSpeakerModel> embeddingModel,
                                                         std::shared_ptr<SileroVADModel> vadModel)
    : stages_(modelStages(segmentationModel, embeddingModel, vadModel, segConfig.sampleRate)),
      segConfig_(segConfig),
      embeddingModel_(std::move(embeddingModel)) {}

PyannoteDiarizationPipeline::PyannoteDiarizationPipeline(Stages stages, SegmentationConfig segConfig)
    : stages_(std::move(stages)), segConfig_(segConfig) {}

DiarizationResult PyannoteDiarizationPipeline::diarize(const std::vector<float>& audio, std::int64_t sampleRate,
                                                       const DiarizationConfig& config,
                                                       const RunProgress& progressHandler) const {
    const std::vector<float> samples = audiocommon::AudioFileLoader::resample(audio, sampleRate, segConfig_.sampleRate);
    std::optional<std::vector<SpeechSegment>> speechMask;
    if (stages_.detectSpeech) {
        if (!asked(progressHandler, 0.0f, "VAD pre-filtering")) return {};
        speechMask = stages_.detectSpeech(samples);
        if (speechMask->empty()) return {};
    }
    return diarizeSamples(samples, config, speechMask, progressHandler);
}

DiarizationResult PyannoteDiarizationPipeline::diarizeSamples(
    const std::vector<float>& samples, const DiarizationConfig& config,
    const std::optional<std::vector<SpeechSegment>>& speechMask, const RunProgress& progressHandler) const {
    if (samples.empty()) return {};
    const auto rate = static_cast<float>(segConfig_.sampleRate);
    const auto windowLength = static_cast<std::int64_t>(static_cast<double>(segConfig_.sampleRate) * 10.0);
    const std::vector<Window> windows = placeWindows(static_cast<std::int64_t>(samples.size()), windowLength);
    const std::size_t n = windows.size();
    const auto count = [n](std::size_t i) { return std::to_string(i) + "/" + std::to_string(n); };

    std::vector<WindowProbs> probs;
    for (std::size_t i = 1; i <= n; ++i) {
        if (!asked(progressHandler, static_cast<float>(i) / static_cast<float>(2 * n), "Segmenting " + count(i))) return {};
        const Window& window = windows[i - 1];
        std::vector<float> chunk(samples.begin() + window.startSample, samples.begin() + window.endSample);
        chunk.resize(static_cast<std::size_t>(windowLength), 0.0f);
        probs.push_back({window, stages_.segment(chunk)});
    }

    std::vector<DiarizationHelpers::ClusterItem> items;
    for (std::size_t i = 1; i <= n; ++i) {
        if (!asked(progressHandler, static_cast<float>(n + i) / static_cast<float>(2 * n), "Embedding " + count(i))) return {};
        for (int speaker = 0; speaker < localSpeakers; ++speaker) {
            const std::vector<float> solo = soloSpeech(probs[i - 1], speaker, samples, rate, config);
            if (static_cast<std::int64_t>(solo.size()) < segConfig_.sampleRate / 2) continue;
            items.push_back({static_cast<std::int64_t>(i - 1), speaker, stages_.embed(solo)});
        }
    }
    if (items.empty()) return {};

    const DiarizationHelpers::ClusteringResult clusters =
        DiarizationHelpers::constrainedAgglomerativeClustering(items, config.clusteringThreshold);
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> labels;
    for (std::size_t k = 0; k < items.size(); ++k) {
        labels[{items[k].windowIndex, items[k].localSpeakerId}] = clusters.clusterAssignment[k];
    }

    std::vector<DiarizedSegment> emitted;
    const float duration = static_cast<float>(samples.size()) / rate;
    for (std::size_t w = 0; w < n; ++w) {
        const Region owned = ownedInterval(windows, w, rate, duration);
        const float windowStart = static_cast<float>(windows[w].startSample) / rate;
        const float windowEnd = static_cast<float>(windows[w].endSample) / rate;
        for (int speaker = 0; speaker < localSpeakers; ++speaker) {
            const auto label = labels.find({static_cast<std::int64_t>(w), speaker});
            if (label == labels.end()) continue;
            for (const Region& region : binarise(probs[w].tracks[static_cast<std::size_t>(speaker)], config)) {
                Region segment{std::max(owned.start, windowStart + region.start),
                               std::min({windowEnd, windowStart + region.end, owned.end})};
                if (!(segment.end - segment.start >= config.minSpeechDuration)) continue;
                if (speechMask) {
                    const std::optional<Region> trimmed = trimToSpeech(segment, *speechMask, config);
                    if (!trimmed) continue;
                    segment = *trimmed;
                }
                emitted.push_back({segment.start, segment.end, label->second});
            }
        }
    }
    std::stable_sort(emitted.begin(), emitted.end(),
                     [](const DiarizedSegment& a, const DiarizedSegment& b) { return a.startTime < b.startTime; });

    std::set<std::int64_t> owning;
    for (const DiarizedSegment& segment : emitted) owning.insert(segment.speakerId);
    DiarizationResult result;
    result.segments = DiarizationHelpers::mergeSegments(DiarizationHelpers::compactSpeakerIds(std::move(emitted)),
                                                        config.minSilenceDuration);
    for (std::int64_t label : owning) result.speakerEmbeddings.push_back(clusters.centroids[static_cast<std::size_t>(label)]);
    std::set<std::int64_t> speakers;
    for (const DiarizedSegment& segment : result.segments) speakers.insert(segment.speakerId);
    result.numSpeakers = static_cast<std::int64_t>(speakers.size());
    return result;
}

std::vector<DiarizedSegment> PyannoteDiarizationPipeline::diarize(const std::vector<float>& audio,
                                                                  std::int64_t sampleRate) {
    return diarize(audio, sampleRate, DiarizationConfig::defaultConfig()).segments;
}

std::vector<SpeechSegment> PyannoteDiarizationPipeline::extractSpeaker(const std::vector<float>& audio,
                                                                       std::int64_t sampleRate,
                                                                       const std::vector<float>& targetEmbedding,
                                                                       const DiarizationConfig& config) const {
    const DiarizationResult result = diarize(audio, sampleRate, config);
    if (result.numSpeakers == 0) return {};
    std::int64_t chosen = 0;
    float best = -1;
    for (std::size_t k = 0; k < result.speakerEmbeddings.size(); ++k) {
        const std::vector<float>& embedding = result.speakerEmbeddings[k];
        if (embedding.size() != targetEmbedding.size()) {
            throw audiocommon::AudioModelError::invalidConfiguration(
                "PyannoteDiarizationPipeline", "the target embedding has " + std::to_string(targetEmbedding.size()) +
                                                   " values, the speakers' have " + std::to_string(embedding.size()));
        }
        const float similarity = WeSpeakerModel::cosineSimilarity(embedding, targetEmbedding);
        if (similarity > best) {
            best = similarity;
            chosen = static_cast<std::int64_t>(k);
        }
    }
    std::vector<SpeechSegment> segments;
    for (const DiarizedSegment& segment : result.segments) {
        if (segment.speakerId == chosen) segments.push_back({segment.startTime, segment.endTime});
    }
    return segments;
}

std::vector<SpeechSegment> PyannoteDiarizationPipeline::extractSpeaker(const std::vector<float>& audio,
                                                                       std::int64_t sampleRate,
                                                                       const std::vector<float>& targetEmbedding) {
    return extractSpeaker(audio, sampleRate, targetEmbedding, DiarizationConfig::defaultConfig());
}

}  // namespace speechvad
