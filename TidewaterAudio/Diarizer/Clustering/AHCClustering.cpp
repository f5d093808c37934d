#include "TidewaterAudio/Diarizer/Clustering/AHCClustering.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "Platform/Accelerate/Dot.hpp"
#include "TidewaterAudio/CentroidLinkage/CentroidLinkage.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "TidewaterAudio/Shared/FloatText.hpp"

namespace tidewater {
namespace {

std::string linkageFailureReason(std::uint32_t status) {
    switch (status) {
    case 4: return "out of memory; cluster fewer embeddings";
    case 5: return "an embedding holds NaN or infinite values; leave such embeddings out";
    default: return "the linkage refused its input";
    }
}

}  // namespace

std::vector<std::int64_t> AHCClustering::cluster(const std::vector<std::vector<double>>& embeddingFeatures,
                                                 double threshold) const {
    const auto count = static_cast<std::int64_t>(embeddingFeatures.size());
    if (count == 0) return {};
    const std::size_t dimension = embeddingFeatures.front().size();
    for (std::size_t i = 1; i < embeddingFeatures.size(); ++i) {
        if (embeddingFeatures[i].size() != dimension) {
            throw DiarizerError::processingFailed("embedding " + std::to_string(i) + " has " +
                                                  std::to_string(embeddingFeatures[i].size()) + " values, the first " +
                                                  std::to_string(dimension) + "; cluster embeddings of one model");
        }
    }
    if (dimension == 0) return std::vector<std::int64_t>(embeddingFeatures.size(), 0);
    if (count == 1) return {0};

    const auto interval = signposter.beginInterval("Agglomerative Hierarchical Clustering");
    const std::vector<double> matrix = normalizeFeatures(embeddingFeatures, dimension);
    std::vector<double> dendrogram(static_cast<std::size_t>(4 * (count - 1)), 0.0);
    const std::uint32_t status = compute_centroid_linkage(matrix.data(), static_cast<std::size_t>(count), dimension,
                                                          dendrogram.data(), dendrogram.size());
    if (status != 0) {
        const std::string message = "centroid linkage failed with status " + std::to_string(status);
        logger.error(message);
        throw DiarizerError::processingFailed(message + ": " + linkageFailureReason(status));
    }
    const double distanceThreshold = convertThresholdToDistance(threshold);
    return remapClusterIds(assignmentsFromDendrogram(dendrogram, count, distanceThreshold));
}

std::vector<double> AHCClustering::normalizeFeatures(const std::vector<std::vector<double>>& embeddings,
                                                     std::size_t dimension) const {
    std::vector<double> matrix(embeddings.size() * dimension);
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        const double* row = embeddings[i].data();
        const double squares = platform::accelerate::dot(row, row, static_cast<std::int64_t>(dimension));
        const double scale = squares > 0 ? 1.0 / std::sqrt(squares) : 0.0;
        for (std::size_t k = 0; k < dimension; ++k) matrix[i * dimension + k] = row[k] * scale;
    }
    return matrix;
}

double AHCClustering::convertThresholdToDistance(double threshold) const {
    if (std::isnan(threshold)) return std::numeric_limits<double>::infinity();
    if (std::fabs(threshold) > 1) {
        logger.debug("Clustering threshold " + shortestText(threshold) + " outside cosine range; clamping to [-1, 1]");
    }
    const double squared = threshold >= 1 ? 0.0 : 2.0 - 2.0 * std::max(threshold, -1.0);
    return std::sqrt(std::max(squared, 0.0));
}

// Top-down and inclusive: the first node from the root whose height is at
// most the threshold is one cluster, inversions below it included; a NaN
// height always splits.
std::vector<std::int64_t> AHCClustering::assignmentsFromDendrogram(const std::vector<double>& dendrogram,
                                                                   std::int64_t count,
                                                                   double distanceThreshold) const {
    if (count < 1) return {};
    if (count == 1) return {0};
    const auto nodes = static_cast<std::size_t>(2 * count - 1);
    std::vector<std::int64_t> left(nodes, -1), right(nodes, -1);
    std::vector<double> height(nodes, 0.0);
    for (std::int64_t i = 0; i < count - 1; ++i) {
        left[count + i] = static_cast<std::int64_t>(dendrogram[i * 4]);
        right[count + i] = static_cast<std::int64_t>(dendrogram[i * 4 + 1]);
        height[count + i] = dendrogram[i * 4 + 2];
    }

    std::vector<std::int64_t> labels(static_cast<std::size_t>(count), -1);
    std::int64_t next = 0;
    std::vector<std::int64_t> stack{2 * count - 2};
    while (!stack.empty()) {
        const std::int64_t node = stack.back();
        stack.pop_back();
        if (node < 0) continue;
        if (node < count) {
            if (labels[node] == -1) labels[node] = next++;
            continue;
        }
        if (height[node] <= distanceThreshold) {
            std::vector<std::int64_t> subtree{node};
            while (!subtree.empty()) {
                const std::int64_t member = subtree.back();
                subtree.pop_back();
                if (member < 0) continue;
                if (member < count) {
                    labels[member] = next;
                } else {
                    subtree.push_back(left[member]);
                    subtree.push_back(right[member]);
                }
            }
            ++next;
        } else {
            if (left[node] >= 0) stack.push_back(left[node]);
            if (right[node] >= 0) stack.push_back(right[node]);
        }
    }
    for (std::int64_t& label : labels) {
        if (label == -1) label = next++;
    }
    return labels;
}

std::vector<std::int64_t> AHCClustering::remapClusterIds(const std::vector<std::int64_t>& labels) const {
    std::map<std::int64_t, std::int64_t> dense;
    std::vector<std::int64_t> remapped;
    remapped.reserve(labels.size());
    for (std::int64_t label : labels) {
        const auto [entry, _] = dense.try_emplace(label, static_cast<std::int64_t>(dense.size()));
        remapped.push_back(entry->second);
    }
    return remapped;
}

}  // namespace tidewater
