#include "TidewaterAudio/Diarizer/Offline/Clustering/VBxClustering.hpp"

#include "TidewaterAudio/Diarizer/Clustering/KMeansClustering.hpp"
#include "TidewaterAudio/Diarizer/Clustering/SpeakerCountConstraints.hpp"

namespace tidewater {
namespace {

// The clusters that centroid forming keeps: those whose weight is above
// 1e-7. The bounds are checked against these, not the warm-start count, so
// a negligible cluster cannot leave the result below the minimum.
std::int64_t keptClusterCount(const VBxOutput& output) {
    if (output.gamma.empty() || output.pi.empty()) return output.numClusters;
    std::int64_t kept = 0;
    for (const double weight : output.pi) kept += weight > 1e-7 ? 1 : 0;
    return kept;
}

}  // namespace

VBxOutput VBxClustering::refineWithConstraints(const std::vector<std::vector<double>>& rhoFeatures,
                                               const std::vector<std::vector<double>>& trainingEmbeddings,
                                               const std::vector<std::int64_t>& initialClusters,
                                               const std::optional<SpeakerCountConstraints>& constraints) const {
    VBxOutput refined = refine(rhoFeatures, initialClusters);
    if (!constraints) return refined;
    const std::int64_t count = keptClusterCount(refined);
    const std::int64_t low = constraints->minSpeakers;
    const std::int64_t high = constraints->maxSpeakers;
    if (low <= count && count <= high) return refined;
    const std::int64_t target = count < low ? low : high;
    logger_.info("Speaker count " + std::to_string(count) + " outside bounds [" + std::to_string(low) + ", " +
                 std::to_string(high) + "]; re-clustering to " + std::to_string(target));
    const auto kmeans = KMeansClustering::clusterWithCentroidsNInit(trainingEmbeddings, target, 100, 10, 0);
    refined.hardClusters = {kmeans.clusters};
    refined.centroids = kmeans.centroids;
    refined.numClusters = target;
    refined.wasAdjusted = true;
    refined.originalClusterCount = count;
    return refined;
}

}  // namespace tidewater
