#include "TidewaterAudio/Diarizer/Clustering/KMeansClustering.hpp"

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/TidewaterAudio/CentroidLinkage/LinkageReference.hpp"
#include "tests/TidewaterAudio/Shared/ToolkitLogRecorder.hpp"

namespace {

using tidewater::KMeansClustering;
using Labels = std::vector<std::int64_t>;
using Embeddings = std::vector<std::vector<double>>;

std::vector<double> unit(std::vector<double> v) {
    double norm = 0;
    for (double x : v) norm += x * x;
    for (double& x : v) x /= std::sqrt(norm);
    return v;
}

double inertiaOf(const Embeddings& embeddings, const KMeansClustering::Result& result) {
    double total = 0;
    for (std::size_t j = 0; j < embeddings.size(); ++j) {
        const auto v = unit(embeddings[j]);
        const auto& c = result.centroids[result.clusters[j]];
        for (std::size_t i = 0; i < v.size(); ++i) total += (c[i] - v[i]) * (c[i] - v[i]);
    }
    return total;
}

// Ten embeddings that are easy to tell apart after normalisation.
Embeddings tenEmbeddings() {
    Embeddings embeddings;
    for (int i = 0; i < 10; ++i) embeddings.push_back({1.0 + i, 2.0 * (i % 3), 0.5 + (i % 4)});
    return embeddings;
}

TEST(KMeansSeededRNGTest, FollowsTheLinearCongruenceAndShufflesAsSpecified) {
    KMeansClustering::SeededRNG absent(std::nullopt);
    EXPECT_EQ(absent.next(), 1442695040888963407ULL);
    EXPECT_EQ(absent.next(), 1442695040888963407ULL * 6364136223846793005ULL + 1442695040888963407ULL);

    std::vector<int> ten(10), four(4);
    std::iota(ten.begin(), ten.end(), 0);
    std::iota(four.begin(), four.end(), 0);
    KMeansClustering::SeededRNG(0).shuffle(ten);
    KMeansClustering::SeededRNG(0).shuffle(four);
    EXPECT_THAT(ten, testing::ElementsAre(0, 1, 6, 5, 2, 7, 4, 8, 3, 9));
    EXPECT_THAT(four, testing::ElementsAre(0, 1, 3, 2));

    KMeansClustering::SeededRNG rng(42);
    for (std::uint64_t n : {1ULL, 2ULL, 3ULL, 7ULL, 1000ULL, (1ULL << 63) + 5}) EXPECT_LT(rng.draw(n), n);
}

TEST(KMeansClusteringTest, DegenerateInputs) {
    const Embeddings three = {{3.0, 4.0}, {1.0, 0.0}, {0.0, 2.0}};
    const struct {
        std::string name;
        Embeddings embeddings;
        std::int64_t clusters;
        Labels labels;
        Embeddings centroids;
    } cases[] = {
        {"no embeddings", {}, 2, {}, {}},
        {"a first embedding of length 0", {{}, {}}, 1, {0, 0}, {}},
        {"no clusters asked for", three, 0, {0, 0, 0}, {}},
        {"a negative cluster count", three, -2, {0, 0, 0}, {}},
        {"as many clusters as embeddings keeps them unnormalised", three, 3, {0, 1, 2}, three},
        {"more clusters than embeddings", three, 7, {0, 1, 2}, three},
    };
    for (const auto& c : cases) {
        for (const auto& result : {KMeansClustering::clusterWithCentroids(c.embeddings, c.clusters, 100, 0),
                                   KMeansClustering::clusterWithCentroidsNInit(c.embeddings, c.clusters, 100, 10, 0)}) {
            EXPECT_EQ(result.clusters, c.labels) << c.name;
            EXPECT_EQ(result.centroids, c.centroids) << c.name;
        }
    }
}

TEST(KMeansClusteringTest, SeedZeroStartsFromTheShuffledEmbeddings) {
    const Embeddings embeddings = tenEmbeddings();
    for (std::optional<std::uint64_t> seed : {std::optional<std::uint64_t>(0), std::optional<std::uint64_t>()}) {
        const auto start = KMeansClustering::clusterWithCentroids(embeddings, 3, 0, seed);
        EXPECT_EQ(start.clusters, Labels(10, 0));
        ASSERT_EQ(start.centroids.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const auto expected = unit(embeddings[std::vector<int>{0, 1, 6}[i]]);
            for (std::size_t d = 0; d < 3; ++d) EXPECT_NEAR(start.centroids[i][d], expected[d], 1e-15);
        }
    }
}

TEST(KMeansClusteringTest, IdenticalEmbeddingsConvergeAtTheFirstComparison) {
    const Embeddings same(5, {0.6, 0.8});
    const auto result = KMeansClustering::clusterWithCentroids(same, 2, 100, 0);
    EXPECT_EQ(result.clusters, Labels(5, 0));
    EXPECT_EQ(result.centroids, Embeddings(2, {0.6, 0.8}));
}

TEST(KMeansClusteringTest, AnEmptyClusterIsReseededFromTheSameGenerator) {
    // Seed 0 shuffles 0…3 to 0, 1, 3, 2: the first two starts are the same
    // voice, so the second one loses every member at the first update.
    const Embeddings embeddings = {{1.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {0.7, 0.7}};
    const auto result = KMeansClustering::clusterWithCentroids(embeddings, 3, 1, 0);
    KMeansClustering::SeededRNG rng(0);
    std::vector<int> order = {0, 1, 2, 3};
    rng.shuffle(order);
    const auto reseeded = unit(embeddings[rng.draw(4)]);
    ASSERT_EQ(result.centroids.size(), 3u);
    EXPECT_EQ(result.clusters, (Labels{0, 0, 2, 2}));
    EXPECT_NEAR(result.centroids[1][0], reseeded[0], 1e-15);
    EXPECT_NEAR(result.centroids[1][1], reseeded[1], 1e-15);
    const auto again = KMeansClustering::clusterWithCentroids(embeddings, 3, 1, 0);
    EXPECT_EQ(again.clusters, result.clusters);
    EXPECT_EQ(again.centroids, result.centroids);
}

TEST(KMeansClusteringTest, SeparatedVoicesComeApart) {
    const Embeddings embeddings = linkagetests::clusteredPoints(7, 3, 10, 16, 0.05);
    const auto result = KMeansClustering::clusterWithCentroidsNInit(embeddings, 3, 100, 10, 0);
    Labels truth;
    for (std::size_t i = 0; i < embeddings.size(); ++i) truth.push_back(static_cast<std::int64_t>(i % 3));
    EXPECT_TRUE(linkagetests::samePartition(result.clusters, truth));
    for (const auto& centroid : result.centroids) EXPECT_EQ(centroid.size(), 16u);
}

TEST(KMeansClusteringTest, RestartsKeepTheLowestInertiaAndTheEarliestSeedOnTies) {
    const Embeddings embeddings = linkagetests::clusteredPoints(21, 6, 5, 4, 0.6);
    const auto best = KMeansClustering::clusterWithCentroidsNInit(embeddings, 4, 100, 10, 0);
    double lowest = std::numeric_limits<double>::max();
    KMeansClustering::Result expected;
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        const auto run = KMeansClustering::clusterWithCentroids(embeddings, 4, 100, seed);
        if (inertiaOf(embeddings, run) < lowest) {
            lowest = inertiaOf(embeddings, run);
            expected = run;
        }
    }
    EXPECT_EQ(best.clusters, expected.clusters);
    EXPECT_EQ(best.centroids, expected.centroids);
    EXPECT_LT(lowest, inertiaOf(embeddings, KMeansClustering::clusterWithCentroids(embeddings, 4, 100, 0)) + 1e-12);

    const auto single = KMeansClustering::clusterWithCentroidsNInit(embeddings, 4, 100, 1, 5);
    const auto seedFive = KMeansClustering::clusterWithCentroids(embeddings, 4, 100, 5);
    EXPECT_EQ(single.clusters, seedFive.clusters);
    EXPECT_EQ(single.centroids, seedFive.centroids);
}

TEST(KMeansClusteringTest, ANegativeIterationLimitReturnsTheStart) {
    const Embeddings embeddings = tenEmbeddings();
    const auto negative = KMeansClustering::clusterWithCentroids(embeddings, 3, -4, 0);
    const auto zero = KMeansClustering::clusterWithCentroids(embeddings, 3, 0, 0);
    EXPECT_EQ(negative.clusters, zero.clusters);
    EXPECT_EQ(negative.centroids, zero.centroids);
}

TEST(KMeansClusteringTest, EachRunIsOneSignpostInterval) {
    toolkittests::ToolkitLogRecorder log;
    KMeansClustering::clusterWithCentroids({}, 2, 10, 0);
    KMeansClustering::clusterWithCentroids(tenEmbeddings(), 3, 10, 0);
    const auto events = log.signposts();
    ASSERT_EQ(events.size(), 4u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].name, "KMeans Clustering");
        EXPECT_EQ(events[i].type, i % 2 == 0 ? tidewater::SignpostEvent::Type::intervalBegin
                                             : tidewater::SignpostEvent::Type::intervalEnd);
    }
}

}  // namespace
