#include "TidewaterAudio/Diarizer/Offline/Clustering/VBxClustering.hpp"

#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/Diarizer/Clustering/SpeakerCountConstraints.hpp"
#include "tests/TidewaterAudio/Diarizer/Offline/OfflineTestSupport.hpp"

namespace {

using tidewater::OfflineDiarizerConfig;
using tidewater::PLDATransform;
using tidewater::VBxClustering;
using tidewater::VBxOutput;

// Two Gaussian clouds in D dimensions, `perCluster` rows each, alternating.
std::vector<std::vector<double>> twoClouds(std::size_t perCluster, std::size_t dimension, unsigned seed = 3) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal(0.0, 0.3);
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 0; i < 2 * perCluster; ++i) {
        std::vector<double> row(dimension);
        for (std::size_t k = 0; k < dimension; ++k) row[k] = normal(generator) + ((i % 2 == 0) == (k % 2 == 0) ? 2.0 : -2.0);
        rows.push_back(row);
    }
    return rows;
}

VBxClustering clustering(std::vector<double> psi, OfflineDiarizerConfig config = {}) {
    const auto models = offlinetests::loadModelSet();
    return VBxClustering(config, PLDATransform(models.pldaRhoModel, std::move(psi)));
}

TEST(VBxClusteringTest, SplitsTwoGaussianCloudsAsTheNumpyReferenceDoes) {
    const auto rows = twoClouds(12, 16);
    std::vector<double> psi(16);
    for (std::size_t k = 0; k < psi.size(); ++k) psi[k] = 0.5 + 0.1 * double(k);
    // A poor warm start: everything in cluster 0 except two rows in cluster 1.
    std::vector<std::int64_t> warm(rows.size(), 0);
    warm[1] = 1;
    warm[3] = 1;
    const OfflineDiarizerConfig config;
    const VBxOutput output = clustering(psi, config).refine(rows, warm);

    std::vector<std::vector<double>> oneHot(rows.size(), std::vector<double>(2, 0.0));
    for (std::size_t t = 0; t < rows.size(); ++t) oneHot[t][static_cast<std::size_t>(warm[t])] = 1.0;
    const auto expected = offlinetests::numpyReference(
        "vbx", {{"features", rows}, {"phi", psi}, {"gamma", oneHot}, {"maxIterations", config.vbx.maxIterations},
                {"epsilon", config.vbx.convergenceTolerance}, {"Fa", config.clustering.warmStartFa},
                {"Fb", config.clustering.warmStartFb}, {"smoothing", 7.0}});
    ASSERT_EQ(output.elbos.size(), expected["elbos"].size());
    for (std::size_t i = 0; i < output.elbos.size(); ++i) {
        EXPECT_NEAR(output.elbos[i], expected["elbos"][i].get<double>(), 1e-6 * std::abs(output.elbos[i]));
    }
    for (std::size_t t = 0; t < rows.size(); ++t) {
        for (std::size_t s = 0; s < 2; ++s) EXPECT_NEAR(output.gamma[t][s], expected["gamma"][t][s].get<double>(), 1e-9);
    }
    EXPECT_NEAR(output.pi[0], expected["pi"][0].get<double>(), 1e-9);
    ASSERT_EQ(output.hardClusters.size(), 1u);
    for (std::size_t t = 0; t < rows.size(); ++t) {
        EXPECT_EQ(output.hardClusters[0][t], output.hardClusters[0][t % 2]) << "row " << t << " left its cloud";
    }
    EXPECT_NE(output.hardClusters[0][0], output.hardClusters[0][1]);
    EXPECT_EQ(output.numClusters, 2);
    EXPECT_FALSE(output.wasAdjusted);
}

TEST(VBxClusteringTest, DegenerateInputs) {
    const std::vector<double> psi(4, 1.0);
    const VBxOutput none = clustering(psi).refine({}, {});
    EXPECT_TRUE(none.gamma.empty());
    EXPECT_EQ(none.numClusters, 0);
    EXPECT_EQ(clustering(psi).refine({{}, {}}, {0, 0}).numClusters, 0);

    const auto rows = twoClouds(2, 4);
    const VBxOutput unlabelled = clustering(psi).refine(rows, {});
    EXPECT_EQ(unlabelled.numClusters, 1);
    for (const auto& row : unlabelled.gamma) EXPECT_EQ(row, std::vector<double>{1.0});

    // Labels {0, 5}: two clusters, 5 clamped to column 1; the unlabelled
    // rows start uniform; ties go to the lower column.
    const VBxOutput clamped = clustering(psi).refine(rows, {0, 5});
    EXPECT_EQ(clamped.numClusters, 2);
    EXPECT_EQ(clamped.gamma.size(), 4u);
}

TEST(VBxClusteringTest, StopsAfterOneIterationOrAtConvergence) {
    const auto rows = twoClouds(4, 8);
    const std::vector<double> phi(8, 1.0);
    std::vector<double> gamma(rows.size() * 2, 0.0);
    std::vector<double> flat;
    for (std::size_t t = 0; t < rows.size(); ++t) {
        gamma[t * 2 + t % 2] = 1.0;
        flat.insert(flat.end(), rows[t].begin(), rows[t].end());
    }
    const auto T = static_cast<std::int64_t>(rows.size());
    EXPECT_EQ(VBxClustering::runVBx(flat, T, 8, phi, gamma, 2, 1, 1e-4, 0.07, 0.8, 7.0).elbos.size(), 1u);
    EXPECT_TRUE(VBxClustering::runVBx(flat, T, 8, phi, gamma, 2, 0, 1e-4, 0.07, 0.8, 7.0).elbos.empty());
    // A huge tolerance stops after the second value; both are kept.
    EXPECT_EQ(VBxClustering::runVBx(flat, T, 8, phi, gamma, 2, 20, 1e300, 0.07, 0.8, 7.0).elbos.size(), 2u);
    EXPECT_THROW(VBxClustering::runVBx(flat, std::int64_t(1) << 31, 8, phi, gamma, 2, 1, 1e-4, 0.07, 0.8, 7.0),
                 tidewater::ASRError);
}

TEST(VBxClusteringTest, WrongPsiLengthFallsBackToOnes) {
    const auto rows = twoClouds(6, 16);
    std::vector<std::int64_t> warm;
    for (std::size_t t = 0; t < rows.size(); ++t) warm.push_back(std::int64_t(t % 2));
    const VBxOutput wrong = clustering(std::vector<double>(15, 5.0)).refine(rows, warm);
    const VBxOutput ones = clustering(std::vector<double>(16, 1.0)).refine(rows, warm);
    EXPECT_EQ(wrong.elbos, ones.elbos);
    EXPECT_EQ(wrong.gamma, ones.gamma);
}

}  // namespace

namespace {

// Clouds around `count` far-apart centres, `perCloud` rows each, in turn.
std::vector<std::vector<double>> clouds(std::size_t count, std::size_t perCloud, std::size_t dimension) {
    std::mt19937 generator(11);
    std::normal_distribution<double> normal(0.0, 0.05);
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 0; i < count * perCloud; ++i) {
        std::vector<double> row(dimension);
        for (std::size_t k = 0; k < dimension; ++k) row[k] = normal(generator) + (k % count == i % count ? 6.0 : 0.0);
        rows.push_back(row);
    }
    return rows;
}

TEST(VBxClusteringTest, TooManySpeakersAreReclusteredToTheUpperBound) {
    const auto rows = clouds(5, 6, 10);
    std::vector<std::int64_t> warm;
    for (std::size_t t = 0; t < rows.size(); ++t) warm.push_back(std::int64_t(t % 5));
    const tidewater::SpeakerCountConstraints bounds{std::nullopt, 1, 3};
    const VBxOutput output = clustering(std::vector<double>(10, 1.0)).refineWithConstraints(rows, rows, warm, bounds);
    EXPECT_TRUE(output.wasAdjusted);
    EXPECT_EQ(output.originalClusterCount, 5);
    EXPECT_EQ(output.numClusters, 3);
    EXPECT_EQ(output.centroids.size(), 3u);
    ASSERT_EQ(output.hardClusters.size(), 1u);
    EXPECT_EQ(output.gamma.front().size(), 5u) << "the responsibilities keep VBx's own clusters";
    const VBxOutput within = clustering(std::vector<double>(10, 1.0))
                                 .refineWithConstraints(rows, rows, warm, tidewater::SpeakerCountConstraints{std::nullopt, 2, 5});
    EXPECT_FALSE(within.wasAdjusted);
    EXPECT_EQ(within.numClusters, 5);
}

TEST(VBxClusteringTest, BoundsApplyToTheClustersThatKeepWeight) {
    // One tight cloud split in two by the warm start: VBx empties one of
    // them, so only one speaker would remain although two are required.
    std::vector<std::vector<double>> rows = clouds(1, 6, 8);
    const std::vector<std::int64_t> warm = {0, 1, 0, 1, 0, 1};
    const VBxOutput plain = clustering(std::vector<double>(8, 1.0)).refine(rows, warm);
    ASSERT_EQ(plain.numClusters, 2);
    ASSERT_LE(std::min(plain.pi[0], plain.pi[1]), 1e-7) << "the data no longer empties a cluster";
    const VBxOutput bounded = clustering(std::vector<double>(8, 1.0))
                                  .refineWithConstraints(rows, rows, warm, tidewater::SpeakerCountConstraints{2, 2, 2});
    EXPECT_TRUE(bounded.wasAdjusted);
    EXPECT_EQ(bounded.originalClusterCount, 1);
    EXPECT_EQ(bounded.centroids.size(), 2u);
    EXPECT_FALSE(clustering(std::vector<double>(8, 1.0)).refineWithConstraints(rows, rows, warm, std::nullopt).wasAdjusted);
}

}  // namespace
