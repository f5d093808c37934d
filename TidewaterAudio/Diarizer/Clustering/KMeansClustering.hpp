#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tidewater {

// Lloyd's k-means on L2-normalised embeddings, started from embeddings drawn
// with a seeded generator so that equal inputs and seeds give equal results.
class KMeansClustering {
public:
    struct Result {
        std::vector<std::int64_t> clusters;
        std::vector<std::vector<double>> centroids;
    };

    // A 64-bit linear congruential generator whose state is its output.
    class SeededRNG {
    public:
        explicit SeededRNG(std::optional<std::uint64_t> seed) : state_(seed.value_or(0)) {}
        std::uint64_t next();
        // Uniform in [0, n) for n ≥ 1, by multiply-and-reject.
        std::uint64_t draw(std::uint64_t n);
        template <typename Item>
        void shuffle(std::vector<Item>& items) {
            if (items.size() < 2) return;
            for (std::size_t i = 0; i + 1 < items.size(); ++i) {
                const auto r = static_cast<std::size_t>(draw(items.size() - i));
                if (r != 0) std::swap(items[i], items[i + r]);
            }
        }

    private:
        std::uint64_t state_;
    };

    // A negative `maxIterations` counts as 0. Coordinates past the first
    // embedding's length are ignored, and an embedding of another length is
    // nearest to no centroid (label 0).
    static Result clusterWithCentroids(const std::vector<std::vector<double>>& embeddings, std::int64_t numClusters,
                                       std::int64_t maxIterations, std::optional<std::uint64_t> seed);
    // `nInit` runs from seeds `baseSeed`, `baseSeed` + 1, …; the lowest
    // inertia wins, the earliest seed on ties.
    static Result clusterWithCentroidsNInit(const std::vector<std::vector<double>>& embeddings,
                                            std::int64_t numClusters, std::int64_t maxIterations, std::int64_t nInit,
                                            std::uint64_t baseSeed);

private:
    using Vectors = std::vector<std::vector<double>>;
    static Vectors normalizeEmbeddings(const Vectors& embeddings);
    static Vectors initializeCentroids(const Vectors& normalized, std::int64_t k, SeededRNG& rng);
    static std::vector<std::int64_t> assignToCentroids(const Vectors& normalized, const Vectors& centroids);
    static Vectors updateCentroids(const Vectors& normalized, const std::vector<std::int64_t>& assignments,
                                   std::int64_t k, std::size_t dimension, SeededRNG& rng);
    static double inertia(const Vectors& normalized, const Result& result);
};

}  // namespace tidewater
