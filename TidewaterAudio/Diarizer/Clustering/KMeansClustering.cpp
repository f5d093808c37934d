#include "TidewaterAudio/Diarizer/Clustering/KMeansClustering.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "Platform/Accelerate/Dot.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Signposter.hpp"

namespace tidewater {
namespace {

constexpr double largestDistance = std::numeric_limits<double>::max();
constexpr std::int64_t slowConvergenceIteration = 82;

const AppLogger& logger() {
    static const AppLogger instance("KMeansClustering");
    return instance;
}

const Signposter& signposter() {
    static const Signposter instance("com.tidewateraudio.diarization", Signposter::pointsOfInterest);
    return instance;
}

// Σ (a − b)², or the largest distance for vectors of different lengths.
double squaredDistance(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return largestDistance;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

}  // namespace

std::uint64_t KMeansClustering::SeededRNG::next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_;
}

std::uint64_t KMeansClustering::SeededRNG::draw(std::uint64_t n) {
    unsigned __int128 m = static_cast<unsigned __int128>(next()) * n;
    if (static_cast<std::uint64_t>(m) < n) {
        const std::uint64_t threshold = (0 - n) % n;
        while (static_cast<std::uint64_t>(m) < threshold) m = static_cast<unsigned __int128>(next()) * n;
    }
    return static_cast<std::uint64_t>(m >> 64);
}

KMeansClustering::Result KMeansClustering::clusterWithCentroids(const Vectors& embeddings, std::int64_t numClusters,
                                                                std::int64_t maxIterations,
                                                                std::optional<std::uint64_t> seed) {
    const auto interval = signposter().beginInterval("KMeans Clustering");
    const auto count = static_cast<std::int64_t>(embeddings.size());
    if (count == 0) return {};
    const std::size_t dimension = embeddings.front().size();
    const std::int64_t k = std::min(count, numClusters);
    if (dimension == 0 || k <= 0) return {std::vector<std::int64_t>(embeddings.size(), 0), {}};
    if (numClusters >= count) {
        std::vector<std::int64_t> labels(embeddings.size());
        std::iota(labels.begin(), labels.end(), 0);
        return {labels, embeddings};
    }

    SeededRNG rng(seed);
    const Vectors normalized = normalizeEmbeddings(embeddings);
    Vectors centroids = initializeCentroids(normalized, k, rng);
    std::vector<std::int64_t> previous(embeddings.size(), 0);
    if (maxIterations <= 0) return {previous, centroids};
    for (std::int64_t iteration = 1;; ++iteration) {
        std::vector<std::int64_t> labels = assignToCentroids(normalized, centroids);
        if (labels == previous) return {labels, centroids};
        centroids = updateCentroids(normalized, labels, k, dimension, rng);
        if (iteration >= slowConvergenceIteration) {
            logger().warning("K-Means slow convergence at iteration " + std::to_string(iteration));
        }
        if (iteration == maxIterations) return {labels, centroids};
        previous = std::move(labels);
    }
}

KMeansClustering::Result KMeansClustering::clusterWithCentroidsNInit(const Vectors& embeddings,
                                                                     std::int64_t numClusters,
                                                                     std::int64_t maxIterations, std::int64_t nInit,
                                                                     std::uint64_t baseSeed) {
    if (numClusters >= static_cast<std::int64_t>(embeddings.size()) || nInit < 2) {
        return clusterWithCentroids(embeddings, numClusters, maxIterations, baseSeed);
    }
    const Vectors normalized = normalizeEmbeddings(embeddings);
    std::optional<Result> best;
    double bestInertia = largestDistance;
    for (std::int64_t run = 0; run < nInit; ++run) {
        Result result = clusterWithCentroids(embeddings, numClusters, maxIterations,
                                             baseSeed + static_cast<std::uint64_t>(run));
        const double score = inertia(normalized, result);
        if (score < bestInertia) {
            bestInertia = score;
            best = std::move(result);
        }
    }
    if (!best) return clusterWithCentroids(embeddings, numClusters, maxIterations, baseSeed);
    return std::move(*best);
}

double KMeansClustering::inertia(const Vectors& normalized, const Result& result) {
    double total = 0.0;
    for (std::size_t j = 0; j < normalized.size() && j < result.clusters.size(); ++j) {
        const std::int64_t label = result.clusters[j];
        if (label < 0 || label >= static_cast<std::int64_t>(result.centroids.size())) continue;
        total += squaredDistance(result.centroids[label], normalized[j]);
    }
    return total;
}

KMeansClustering::Vectors KMeansClustering::normalizeEmbeddings(const Vectors& embeddings) {
    Vectors normalized;
    normalized.reserve(embeddings.size());
    for (const std::vector<double>& embedding : embeddings) {
        const auto length = static_cast<std::int64_t>(embedding.size());
        const double norm = std::sqrt(platform::accelerate::dot(embedding.data(), embedding.data(), length));
        std::vector<double> scaled = embedding;
        if (norm > 1e-10) {
            const double scale = 1.0 / norm;
            for (double& value : scaled) value *= scale;
        }
        normalized.push_back(std::move(scaled));
    }
    return normalized;
}

KMeansClustering::Vectors KMeansClustering::initializeCentroids(const Vectors& normalized, std::int64_t k,
                                                                SeededRNG& rng) {
    std::vector<std::size_t> indices(normalized.size());
    std::iota(indices.begin(), indices.end(), 0);
    rng.shuffle(indices);
    Vectors centroids;
    for (std::int64_t i = 0; i < k; ++i) centroids.push_back(normalized[indices[i]]);
    return centroids;
}

std::vector<std::int64_t> KMeansClustering::assignToCentroids(const Vectors& normalized, const Vectors& centroids) {
    std::vector<std::int64_t> labels;
    labels.reserve(normalized.size());
    for (const std::vector<double>& embedding : normalized) {
        std::int64_t best = 0;
        double bestDistance = largestDistance;
        for (std::size_t j = 0; j < centroids.size(); ++j) {
            const double distance = squaredDistance(embedding, centroids[j]);
            if (distance < bestDistance) {
                best = static_cast<std::int64_t>(j);
                bestDistance = distance;
            }
        }
        labels.push_back(best);
    }
    return labels;
}

KMeansClustering::Vectors KMeansClustering::updateCentroids(const Vectors& normalized,
                                                            const std::vector<std::int64_t>& assignments,
                                                            std::int64_t k, std::size_t dimension, SeededRNG& rng) {
    Vectors sums(static_cast<std::size_t>(k), std::vector<double>(dimension, 0.0));
    std::vector<std::int64_t> counts(static_cast<std::size_t>(k), 0);
    for (std::size_t i = 0; i < normalized.size(); ++i) {
        const std::int64_t cluster = assignments[i];
        counts[cluster] += 1;
        const std::size_t present = std::min(dimension, normalized[i].size());
        for (std::size_t d = 0; d < present; ++d) sums[cluster][d] += normalized[i][d];
    }
    for (std::int64_t j = 0; j < k; ++j) {
        if (counts[j] > 0) {
            const double scale = 1.0 / static_cast<double>(counts[j]);
            for (double& value : sums[j]) value *= scale;
        } else if (normalized.empty()) {
            sums[j].assign(dimension, 0.0);
        } else {
            sums[j] = normalized[rng.draw(normalized.size())];
        }
    }
    return sums;
}

}  // namespace tidewater
