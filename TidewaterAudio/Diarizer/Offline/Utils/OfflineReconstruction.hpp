#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TidewaterAudio/Diarizer/Core/TimedSpeakerSegment.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerConfig.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/SegmentationOutput.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"

namespace tidewater {

// Puts the windows' local speakers back on one frame grid as speaker turns
// of global clusters, then merges, filters and de-overlaps the turns.
class OfflineReconstruction {
public:
    // (start seconds, end seconds) to an embedding of that span, or nothing.
    using SpanEmbedder = std::function<std::optional<std::vector<float>>(double, double)>;

    OfflineReconstruction(OfflineDiarizerConfig config, AppLogger logger)
        : config_(std::move(config)), logger_(std::move(logger)) {}

    // Turns sorted by start. `hardClusters` gives per window a cluster per
    // local slot; anything outside 0 … C − 1 (such as -2) means none.
    std::vector<TimedSpeakerSegment> buildSegments(const SegmentationOutput& segmentation,
                                                   const std::vector<std::vector<std::int64_t>>& hardClusters,
                                                   const std::vector<std::vector<double>>& centroids,
                                                   const SpanEmbedder& spanEmbedder = {}) const;
    // Per speaker id, the unweighted mean of its turns' embeddings.
    static std::map<std::string, std::vector<float>> buildSpeakerDatabase(
        const std::vector<TimedSpeakerSegment>& segments);

    // "S" + cluster index + 1.
    static std::string speakerId(std::int64_t cluster);

    std::vector<TimedSpeakerSegment> mergeSegments(std::vector<TimedSpeakerSegment> segments,
                                                   double gapThreshold) const;
    std::vector<TimedSpeakerSegment> sanitize(std::vector<TimedSpeakerSegment> segments) const;
    std::vector<TimedSpeakerSegment> excludeOverlaps(const std::vector<TimedSpeakerSegment>& segments) const;

private:
    struct Grid;
    void applyZeroVoteReembed(std::vector<std::vector<std::int64_t>>& perFrameClusters,
                              const std::vector<std::int64_t>& speakerCountPerFrame,
                              const std::vector<std::vector<double>>& activationSums, double frameDuration,
                              const std::vector<std::vector<double>>& centroids, const SpanEmbedder& spanEmbedder) const;
    std::vector<TimedSpeakerSegment> buildTurns(const Grid& grid, const std::vector<std::vector<std::int64_t>>& clusters,
                                                const std::vector<std::vector<double>>& centroids) const;

    OfflineDiarizerConfig config_;
    AppLogger logger_;
};

}  // namespace tidewater
