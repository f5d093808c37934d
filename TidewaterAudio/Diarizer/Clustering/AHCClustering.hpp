#pragma once

#include <cstdint>
#include <vector>

#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Signposter.hpp"

namespace tidewater {

// Agglomerative clustering of speaker embeddings: L2-normalised, merged by
// centroid linkage and cut where the centroid distance passes the one two
// unit vectors have at the cosine-similarity threshold.
class AHCClustering {
public:
    AHCClustering(AppLogger logger, Signposter signposter)
        : logger(std::move(logger)), signposter(std::move(signposter)) {}

    // One label per embedding, dense and numbered by first appearance. Throws
    // DiarizerError::processingFailed when an embedding's length differs from
    // the first one's or the linkage fails (a NaN or infinite value): a
    // failed clustering must not pass for one speaker per embedding.
    std::vector<std::int64_t> cluster(const std::vector<std::vector<double>>& embeddingFeatures,
                                      double threshold) const;

    AppLogger logger;
    Signposter signposter;

private:
    std::vector<double> normalizeFeatures(const std::vector<std::vector<double>>& embeddings,
                                          std::size_t dimension) const;
    double convertThresholdToDistance(double threshold) const;
    std::vector<std::int64_t> assignmentsFromDendrogram(const std::vector<double>& dendrogram, std::int64_t count,
                                                        double distanceThreshold) const;
    std::vector<std::int64_t> remapClusterIds(const std::vector<std::int64_t>& labels) const;
};

}  // namespace tidewater
