#include "TidewaterAudio/Diarizer/Offline/Utils/OfflineReconstruction.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "TidewaterAudio/Diarizer/Offline/Utils/ZeroVoteReembedder.hpp"

namespace tidewater {

namespace {

struct Accumulator {
    double start;
    double end;
    double scoreSum;
    std::int64_t frameCount;
};

std::vector<float> embeddingOf(std::int64_t cluster, const std::vector<std::vector<double>>& centroids) {
    if (cluster >= 0 && cluster < static_cast<std::int64_t>(centroids.size())) {
        const auto& centroid = centroids[static_cast<std::size_t>(cluster)];
        return std::vector<float>(centroid.begin(), centroid.end());
    }
    return std::vector<float>(centroids.empty() ? 0 : centroids.front().size(), 0.0f);
}

void sortByStart(std::vector<TimedSpeakerSegment>& segments) {
    std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) {
        return a.startTimeSeconds < b.startTimeSeconds;
    });
}

float clampedQuality(double quality) { return static_cast<float>(std::clamp(quality, 0.0, 1.0)); }

}  // namespace

// The windows' frames aggregated on the global frame grid.
struct OfflineReconstruction::Grid {
    std::int64_t frames = 0;
    std::int64_t clusters = 1;
    double frameDuration = 0;
    std::vector<std::vector<double>> activationSums;
    std::vector<std::vector<double>> averagedActivation;
    std::vector<std::int64_t> speakerCount;
};

std::string OfflineReconstruction::speakerId(std::int64_t cluster) { return fmt::format("S{}", cluster + 1); }

std::vector<TimedSpeakerSegment> OfflineReconstruction::buildSegments(
    const SegmentationOutput& segmentation, const std::vector<std::vector<std::int64_t>>& hardClusters,
    const std::vector<std::vector<double>>& centroids, const SpanEmbedder& spanEmbedder) const {
    const double fd = segmentation.frameDuration;
    if (segmentation.numChunks <= 0 || segmentation.numFrames <= 0 || !(fd > 0)) return {};
    const auto windowStart = [&](std::int64_t i) {
        const auto index = static_cast<std::size_t>(i);
        return index < segmentation.chunkOffsets.size() ? segmentation.chunkOffsets[index]
                                                        : config_.segmentation.windowDurationSeconds * double(i);
    };
    double timelineEnd = 0;
    for (std::int64_t i = 0; i < segmentation.numChunks; ++i) {
        timelineEnd = std::max(timelineEnd, windowStart(i) + fd * double(segmentation.numFrames));
    }
    Grid grid;
    grid.frameDuration = fd;
    grid.frames = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(timelineEnd / fd)));
    grid.clusters = std::max<std::int64_t>(1, static_cast<std::int64_t>(centroids.size()));
    const auto G = static_cast<std::size_t>(grid.frames);
    const auto C = static_cast<std::size_t>(grid.clusters);
    grid.activationSums.assign(G, std::vector<double>(C, 0.0));
    std::vector<std::vector<double>> activationCounts(G, std::vector<double>(C, 0.0));
    std::vector<double> localCounts(G, 0.0), coverage(G, 0.0);

    const auto windows = std::min<std::int64_t>(segmentation.numChunks, std::int64_t(segmentation.speakerWeights.size()));
    for (std::int64_t i = 0; i < windows; ++i) {
        const auto& weights = segmentation.speakerWeights[static_cast<std::size_t>(i)];
        if (weights.empty()) continue;
        const std::vector<std::int64_t> row = static_cast<std::size_t>(i) < hardClusters.size()
                                                  ? hardClusters[static_cast<std::size_t>(i)]
                                                  : std::vector<std::int64_t>(std::size_t(segmentation.numSpeakers), -2);
        const double start = windowStart(i);
        for (std::size_t f = 0; f < weights.size(); ++f) {
            const auto g = static_cast<std::size_t>(std::clamp<std::int64_t>(
                static_cast<std::int64_t>(std::round((start + fd * double(f)) / fd)), 0, grid.frames - 1));
            std::vector<double> activation(C, 0.0);
            const auto& frame = weights[f];
            for (std::size_t j = 0; j < std::min(row.size(), frame.size()); ++j) {
                const std::int64_t c = row[j];
                if (c >= 0 && c < grid.clusters) activation[c] = std::max(activation[c], double(frame[j]));
            }
            localCounts[g] += std::accumulate(frame.begin(), frame.end(), 0.0);
            coverage[g] += 1;
            for (std::size_t c = 0; c < C; ++c) {
                if (activation[c] > 0) {
                    grid.activationSums[g][c] += activation[c];
                    activationCounts[g][c] += 1;
                }
            }
        }
    }
    grid.averagedActivation.assign(G, std::vector<double>(C, 0.0));
    for (std::size_t g = 0; g < G; ++g) {
        for (std::size_t c = 0; c < C; ++c) {
            if (activationCounts[g][c] > 0) grid.averagedActivation[g][c] = grid.activationSums[g][c] / activationCounts[g][c];
        }
    }
    grid.speakerCount.assign(G, 0);
    std::map<std::int64_t, std::int64_t> histogram;
    const auto cap = std::min<std::int64_t>(segmentation.numSpeakers, grid.clusters);
    for (std::size_t g = 0; g < G; ++g) {
        if (coverage[g] <= 0) continue;
        const auto rounded = static_cast<std::int64_t>(std::nearbyint(localCounts[g] / coverage[g]));
        grid.speakerCount[g] = std::min(std::max<std::int64_t>(rounded, 0), cap);
        ++histogram[grid.speakerCount[g]];
    }
    if (!histogram.empty()) {
        std::vector<std::string> entries;
        for (const auto& [count, frames] : histogram) entries.push_back(fmt::format("{}:{}", count, frames));
        logger_.debug("Speaker-count histogram " + fmt::format("{}", fmt::join(entries, ", ")));
    }

    std::vector<std::vector<std::int64_t>> perFrameClusters(G);
    for (std::size_t g = 0; g < G; ++g) {
        const std::int64_t k = grid.speakerCount[g];
        if (k < 1) continue;
        std::vector<std::int64_t> order(C);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
            return grid.activationSums[g][a] > grid.activationSums[g][b];
        });
        order.resize(static_cast<std::size_t>(std::min<std::int64_t>(k, grid.clusters)));
        perFrameClusters[g] = std::move(order);
    }
    if (config_.zeroVoteReembed.enabled && spanEmbedder && !centroids.empty()) {
        applyZeroVoteReembed(perFrameClusters, grid.speakerCount, grid.activationSums, fd, centroids, spanEmbedder);
    }
    const double gap = std::max(config_.postProcessing.minGapDurationSeconds, config_.segmentation.minDurationOff);
    return sanitize(mergeSegments(buildTurns(grid, perFrameClusters, centroids), gap));
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::buildTurns(
    const Grid& grid, const std::vector<std::vector<std::int64_t>>& clusters,
    const std::vector<std::vector<double>>& centroids) const {
    std::vector<TimedSpeakerSegment> turns;
    const auto emit = [&](std::int64_t cluster, const Accumulator& turn, double end) {
        const double quality = turn.frameCount > 0 ? turn.scoreSum / double(turn.frameCount) : 0.0;
        turns.emplace_back(speakerId(cluster), embeddingOf(cluster, centroids), float(turn.start), float(end),
                           clampedQuality(quality));
    };
    std::map<std::int64_t, Accumulator> open;
    const double fd = grid.frameDuration;
    for (std::int64_t g = 0; g < grid.frames; ++g) {
        const double t = fd * double(g);
        const auto& active = clusters[static_cast<std::size_t>(g)];
        for (auto it = open.begin(); it != open.end();) {
            if (std::find(active.begin(), active.end(), it->first) != active.end()) {
                ++it;
                continue;
            }
            if (it->second.start < t) emit(it->first, it->second, t);
            it = open.erase(it);
        }
        for (const std::int64_t cluster : active) {
            const auto& row = grid.averagedActivation[static_cast<std::size_t>(g)];
            const double score = cluster < static_cast<std::int64_t>(row.size()) ? row[static_cast<std::size_t>(cluster)] : 0.0;
            const auto found = open.find(cluster);
            if (found == open.end()) {
                open.emplace(cluster, Accumulator{t, t + fd, score, 1});
            } else {
                found->second.end = t + fd;
                found->second.scoreSum += score;
                found->second.frameCount += 1;
            }
        }
    }
    for (const auto& [cluster, turn] : open) {
        if (turn.start < turn.end) emit(cluster, turn, turn.end);
    }
    return turns;
}

void OfflineReconstruction::applyZeroVoteReembed(std::vector<std::vector<std::int64_t>>& perFrameClusters,
                                                 const std::vector<std::int64_t>& speakerCountPerFrame,
                                                 const std::vector<std::vector<double>>& activationSums,
                                                 double frameDuration, const std::vector<std::vector<double>>& centroids,
                                                 const SpanEmbedder& spanEmbedder) const {
    const auto runs = ZeroVoteReembedder::detectRuns(speakerCountPerFrame, activationSums, frameDuration,
                                                     config_.zeroVoteReembed.minDurationSeconds);
    for (const auto& [start, end] : runs) {
        const double from = frameDuration * double(start);
        const double to = frameDuration * double(end);
        std::optional<ZeroVoteReembedder::Assignment> assigned;
        if (const auto embedding = spanEmbedder(from, to)) {
            assigned = ZeroVoteReembedder::assignment(std::vector<double>(embedding->begin(), embedding->end()), centroids);
        }
        if (!assigned) {
            logger_.warning(fmt::format("Zero-vote re-embed [{:.2f}s\u2013{:.2f}s]: embedding failed; keeping "
                                        "tie-break assignment",
                                        from, to));
            continue;
        }
        for (std::int64_t f = start; f < end; ++f) perFrameClusters[static_cast<std::size_t>(f)] = {assigned->clusterIndex};
        std::vector<std::string> cosines;
        for (const double cosine : assigned->cosines) cosines.push_back(fmt::format("{:.3f}", cosine));
        logger_.info(fmt::format("Zero-vote re-embed [{:.2f}s\u2013{:.2f}s]: assigned S{} (cosines [{}])", from, to,
                                 assigned->clusterIndex + 1, fmt::join(cosines, ", ")));
    }
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::mergeSegments(std::vector<TimedSpeakerSegment> segments,
                                                                      double gapThreshold) const {
    if (segments.empty()) return {};
    sortByStart(segments);
    std::vector<TimedSpeakerSegment> merged;
    TimedSpeakerSegment current = segments.front();
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TimedSpeakerSegment& next = segments[i];
        const double gap = double(next.startTimeSeconds) - double(current.endTimeSeconds);
        if (next.speakerId != current.speakerId || gap > gapThreshold) {
            merged.push_back(current);
            current = next;
            continue;
        }
        const double a = double(current.endTimeSeconds - current.startTimeSeconds);
        const double b = double(next.endTimeSeconds - next.startTimeSeconds);
        const double quality = a + b > 0 ? (a * current.qualityScore + b * next.qualityScore) / (a + b)
                                         : (double(current.qualityScore) + double(next.qualityScore)) / 2;
        current = TimedSpeakerSegment(current.speakerId, current.embedding, current.startTimeSeconds,
                                      std::max(current.endTimeSeconds, next.endTimeSeconds), clampedQuality(quality));
    }
    merged.push_back(current);
    return merged;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::sanitize(std::vector<TimedSpeakerSegment> segments) const {
    sortByStart(segments);
    const float shortest = std::max(float(config_.embedding.minSegmentDurationSeconds), float(config_.segmentation.minDurationOn));
    std::vector<TimedSpeakerSegment> kept;
    for (const auto& segment : segments) {
        if (segment.endTimeSeconds - segment.startTimeSeconds >= shortest) kept.push_back(segment);
    }
    return config_.postProcessing.exclusiveSegments ? excludeOverlaps(kept) : kept;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::excludeOverlaps(
    const std::vector<TimedSpeakerSegment>& segments) const {
    const auto minimum = float(config_.embedding.minSegmentDurationSeconds);
    std::vector<TimedSpeakerSegment> kept;
    for (const auto& segment : segments) {
        const float start = kept.empty() ? segment.startTimeSeconds
                                         : std::max(segment.startTimeSeconds, kept.back().endTimeSeconds);
        const float end = segment.endTimeSeconds;
        if (!(end > start) || end - start < minimum) continue;
        const float span = end - segment.startTimeSeconds;
        const float fraction = span > 0 ? (end - start) / span : 1.0f;
        kept.emplace_back(segment.speakerId, segment.embedding, start, end,
                          std::clamp(segment.qualityScore * fraction, 0.0f, 1.0f));
    }
    return kept;
}

std::map<std::string, std::vector<float>> OfflineReconstruction::buildSpeakerDatabase(
    const std::vector<TimedSpeakerSegment>& segments) {
    std::map<std::string, std::vector<float>> sums;
    std::map<std::string, int> counts;
    for (const auto& segment : segments) {
        auto [entry, inserted] = sums.try_emplace(segment.speakerId, segment.embedding);
        if (!inserted) {
            // Turn building gives every turn of a speaker the same length; a
            // foreign length is added over the common prefix only.
            const std::size_t n = std::min(entry->second.size(), segment.embedding.size());
            for (std::size_t k = 0; k < n; ++k) entry->second[k] += segment.embedding[k];
        }
        ++counts[segment.speakerId];
    }
    for (auto& [speaker, sum] : sums) {
        const float scale = 1.0f / float(counts[speaker]);
        for (float& value : sum) value *= scale;
    }
    return sums;
}

}  // namespace tidewater
