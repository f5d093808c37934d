#include "TidewaterAudio/Diarizer/Clustering/SpeakerUtilities.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/TidewaterAudio/Shared/ToolkitLogRecorder.hpp"

namespace {

using tidewater::AssignmentConfig;
using tidewater::RawEmbedding;
using tidewater::Speaker;
using tidewater::SpeakerUtilities;
using Clock = tidewater::SpeakerClock;
using testing::ElementsAre;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<RawEmbedding> history(int count, int firstAge = 0, const std::string& prefix = "s") {
    std::vector<RawEmbedding> list;
    for (int i = 0; i < count; ++i) {
        list.emplace_back(prefix + std::to_string(i), std::vector<float>{1.0f, static_cast<float>(i)},
                          Clock::now() - std::chrono::seconds(firstAge + 2 * i));
    }
    return list;
}

class SpeakerUtilitiesTest : public testing::Test {
protected:
    std::vector<std::string> messages() const { return log.messages("SpeakerUtilities"); }
    toolkittests::ToolkitLogRecorder log;
};

TEST_F(SpeakerUtilitiesTest, CosineDistance) {
    const std::vector<float> v = {0.3f, -1.2f, 2.0f};
    EXPECT_NEAR(SpeakerUtilities::cosineDistance(v, v), 0.0f, 1e-6);
    EXPECT_NEAR(SpeakerUtilities::cosineDistance(v, {-0.3f, 1.2f, -2.0f}), 2.0f, 1e-6);
    EXPECT_NEAR(SpeakerUtilities::cosineDistance({1, 0}, {0, 1}), 1.0f, 1e-7);
    // Sums of squares within 0.001 of 1 count as unit vectors.
    const std::vector<float> a = {std::sqrt(1.0005f), 0.0f}, b = {std::sqrt(0.9995f) * 0.6f, std::sqrt(0.9995f) * 0.8f};
    EXPECT_FLOAT_EQ(SpeakerUtilities::cosineDistance(a, b), 1 - (a[0] * b[0]));
    EXPECT_TRUE(messages().empty());

    EXPECT_EQ(SpeakerUtilities::cosineDistance({0, 0}, {1, 0}), inf);
    EXPECT_EQ(SpeakerUtilities::cosineDistance({1, 2, 3}, {1, 2, 3, 4}), inf);
    EXPECT_EQ(SpeakerUtilities::cosineDistance({}, {}), inf);
    EXPECT_THAT(messages(), ElementsAre("Zero magnitude embedding detected", "Invalid embeddings: a.count=3, b.count=4",
                                        "Invalid embeddings: a.count=0, b.count=0"));
}

TEST_F(SpeakerUtilitiesTest, EmbeddingChecks) {
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding({}, 0.1f));
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding({0.05f, 0.05f}, 0.1f));
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding({0.1f, 0.0f}, 0.1f));
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding({1.0f, inf}, 0.1f));
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding({1.0f, nan}, 0.1f));
    EXPECT_TRUE(SpeakerUtilities::validateEmbedding({0.6f, 0.8f}, 0.1f));
    EXPECT_THAT(messages(), ElementsAre("Empty embedding", "Low magnitude embedding: 0.07071068",
                                        "Low magnitude embedding: 0.1", "Embedding contains NaN or Inf",
                                        "Low magnitude embedding: nan"));
}

TEST_F(SpeakerUtilitiesTest, AssignmentDecisionTable) {
    const struct {
        float distance, duration;
        bool assign, update;
        std::string reason;
    } cases[] = {
        {0.1f, 0.5f, true, false, "Very high confidence match"},
        {0.1f, 4.0f, true, true, "Very high confidence match"},
        {0.4f, 5.0f, true, true, "Sufficient confidence and duration"},
        {0.5f, 5.0f, true, false, "Sufficient confidence and duration"},
        {0.6f, 0.5f, false, false, "Duration too short"},
        {0.65f, 10.0f, false, false, "Distance too far"},
        {nan, 10.0f, false, false, "Distance too far"},
        {inf, 10.0f, false, false, "Distance too far"},
    };
    for (const auto& c : cases) {
        const auto decision = SpeakerUtilities::shouldAssignSpeaker(c.distance, c.duration, AssignmentConfig::macOS());
        EXPECT_EQ(decision.shouldAssign, c.assign) << c.distance << " " << c.duration;
        EXPECT_EQ(decision.shouldUpdate, c.update) << c.distance << " " << c.duration;
        EXPECT_EQ(decision.reason, c.reason) << c.distance << " " << c.duration;
        if (!std::isnan(c.distance)) {
            EXPECT_EQ(decision.confidence, 1 - c.distance);
        }
    }
    EXPECT_EQ(SpeakerUtilities::shouldAssignSpeaker(0.6f, 5.0f, AssignmentConfig::iOS()).reason, "Distance too far");
}

TEST_F(SpeakerUtilitiesTest, ClosestSpeakerTiesKeepTheFirst) {
    const std::vector<Speaker> candidates = {Speaker("a", std::nullopt, {1, 1}, 0), Speaker("b", std::nullopt, {1, -1}, 0),
                                             Speaker("c", std::nullopt, {1, 1}, 0)};
    const auto closest = SpeakerUtilities::findClosestSpeaker({1, 0.9f}, candidates);
    ASSERT_TRUE(closest.speaker);
    EXPECT_EQ(closest.speaker->id(), "a");
    const auto none = SpeakerUtilities::findClosestSpeaker({1, 0}, {});
    EXPECT_FALSE(none.speaker);
    EXPECT_EQ(none.distance, inf);
}

TEST_F(SpeakerUtilitiesTest, SpeakerCreation) {
    const auto tooShort = SpeakerUtilities::validateSpeakerCreation("5", std::nullopt, 3.5f, {1, 0}, AssignmentConfig::current());
    ASSERT_TRUE(std::holds_alternative<tidewater::SpeakerCreationFailure>(tooShort));
    EXPECT_EQ(std::get<tidewater::SpeakerCreationFailure>(tooShort).reason, "Duration 3.5 < minimum 4.0");

    const auto made = SpeakerUtilities::validateSpeakerCreation("5", std::nullopt, 4.0f, {3, 4}, AssignmentConfig::iOS());
    ASSERT_TRUE(std::holds_alternative<tidewater::SpeakerCreationParams>(made));
    const auto& params = std::get<tidewater::SpeakerCreationParams>(made);
    EXPECT_EQ(params.name, "Speaker 5");
    EXPECT_FLOAT_EQ(params.embedding[1], 0.8f);
    EXPECT_EQ(params.createdAt, params.updatedAt);

    const auto speaker = SpeakerUtilities::createSpeaker("6", "Ann", 5.0f, {0, 2}, AssignmentConfig::current());
    ASSERT_TRUE(speaker);
    EXPECT_EQ(speaker->name, "Ann");
    EXPECT_EQ(speaker->currentEmbedding, (std::vector<float>{0, 1}));
    EXPECT_EQ(speaker->updateCount, 1);
    EXPECT_FALSE(SpeakerUtilities::createSpeaker("7", std::nullopt, 5.0f, {0.01f, 0}, AssignmentConfig::current()));
    EXPECT_EQ(messages().back(), "Failed to create speaker: Invalid embedding: failed quality checks");
}

TEST_F(SpeakerUtilitiesTest, EmbeddingBlend) {
    const auto blended = SpeakerUtilities::updateEmbedding({2, 0}, {0, 5}, 0.75f);
    ASSERT_TRUE(blended);
    EXPECT_NEAR((*blended)[0], 0.75f / std::sqrt(0.625f), 1e-6);
    EXPECT_NEAR((*blended)[1], 0.25f / std::sqrt(0.625f), 1e-6);
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding({}, {1, 0}, 0.5f));
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding({1, 0, 0}, {1, 0}, 0.5f));
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding({1, 0}, {0.01f, 0}, 0.5f));
    EXPECT_EQ(messages().back(), "Invalid embeddings for update");
}

TEST_F(SpeakerUtilitiesTest, RawEmbeddingHistories) {
    const auto now = Clock::now();
    const auto full = SpeakerUtilities::addRawEmbedding(history(50), "new", {1, 0}, now, 50);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->updated.size(), 50u);
    EXPECT_EQ(full->updated.front().segmentId(), "s1");
    EXPECT_EQ(full->updated.back().segmentId(), "new");
    EXPECT_TRUE(SpeakerUtilities::addRawEmbedding(history(2), "new", {1, 0}, now, 50)->shouldRecalculate);
    const auto fromOne = SpeakerUtilities::addRawEmbedding(history(1), "new", {1, 0}, now, 50);
    EXPECT_EQ(fromOne->updated.size(), 2u);
    EXPECT_FALSE(fromOne->shouldRecalculate);
    EXPECT_EQ(SpeakerUtilities::addRawEmbedding({}, "new", {1, 0}, now, 0)->updated.size(), 1u);
    EXPECT_FALSE(SpeakerUtilities::addRawEmbedding(history(3), "bad", {0, 0}, now, 50));
    EXPECT_EQ(messages().back(), "Invalid embedding for segment bad");

    const auto removed = SpeakerUtilities::removeRawEmbedding(history(1), "s0");
    EXPECT_TRUE(removed.updated.empty());
    ASSERT_TRUE(removed.removed);
    EXPECT_FALSE(removed.shouldRecalculate);
    const auto missing = SpeakerUtilities::removeRawEmbedding(history(3), "zz");
    EXPECT_EQ(missing.updated.size(), 3u);
    EXPECT_FALSE(missing.removed);
    EXPECT_TRUE(SpeakerUtilities::removeRawEmbedding(history(3), "s1").shouldRecalculate);
}

TEST_F(SpeakerUtilitiesTest, UpdatingWithASegment) {
    EXPECT_FALSE(SpeakerUtilities::updateSpeakerWithSegment({1, 0}, {}, 1.0f, 0.5f, {0, 1}, "a", 0.9f, 1.0f));
    EXPECT_TRUE(messages().empty());

    const auto mismatched =
        SpeakerUtilities::updateSpeakerWithSegment({1, 0, 0}, history(2), 1.0f, 2.0f, {0, 3}, "b", 0.9f, 1.0f);
    ASSERT_TRUE(mismatched);
    EXPECT_FALSE(mismatched->updatedMainEmbedding);
    EXPECT_EQ(mismatched->updatedRawEmbeddings.size(), 3u);
    EXPECT_EQ(mismatched->updatedRawEmbeddings.back().embedding(), (std::vector<float>{0, 1}));
    EXPECT_FLOAT_EQ(mismatched->updatedDuration, 3.0f);
    EXPECT_TRUE(mismatched->shouldRecalculate);
    EXPECT_THAT(messages(), ElementsAre("Invalid embeddings for update"));

    const auto blended = SpeakerUtilities::updateSpeakerWithSegment({1, 0}, {}, 0.0f, 2.0f, {0, 3}, "c", 0.5f, 1.0f);
    ASSERT_TRUE(blended && blended->updatedMainEmbedding);
    EXPECT_NEAR((*blended->updatedMainEmbedding)[0], std::sqrt(0.5f), 1e-6);
}

TEST_F(SpeakerUtilitiesTest, MergingHistories) {
    // Ages interleave: a0 is newest of all, then b0, a1, b1, …
    const auto a = history(30, 0, "a"), b = history(30, 1, "b");
    const auto capped = SpeakerUtilities::mergeSpeakers(a, 1.5f, b, 2.0f, 50);
    ASSERT_EQ(capped.mergedRaw.size(), 50u);
    EXPECT_EQ(capped.mergedRaw[0].segmentId(), "a0");
    EXPECT_EQ(capped.mergedRaw[1].segmentId(), "b0");
    EXPECT_EQ(capped.mergedRaw[49].segmentId(), "b24");
    EXPECT_FLOAT_EQ(capped.mergedDuration, 3.5f);
    const auto all = SpeakerUtilities::mergeSpeakers(a, 1.5f, b, 2.0f, 60);
    ASSERT_EQ(all.mergedRaw.size(), 60u);
    EXPECT_EQ(all.mergedRaw[30].segmentId(), "b0");
    EXPECT_FLOAT_EQ(all.mergedDuration, 3.5f);
    ASSERT_TRUE(all.newMainEmbedding);
    EXPECT_TRUE(SpeakerUtilities::mergeSpeakers(a, 0, b, 0, -3).mergedRaw.empty());
}

TEST_F(SpeakerUtilitiesTest, AveragingEmbeddings) {
    const auto mean = SpeakerUtilities::averageEmbeddings({{1, 0}, {0, 1}, {1, 1, 1}});
    ASSERT_TRUE(mean);
    EXPECT_NEAR((*mean)[0], 0.70710677f, 1e-6);
    EXPECT_NEAR((*mean)[1], 0.70710677f, 1e-6);
    EXPECT_EQ(SpeakerUtilities::averageEmbeddings({{0, 0}}), (std::vector<float>{0, 0}));
    EXPECT_FALSE(SpeakerUtilities::averageEmbeddings({}));
    EXPECT_FALSE(SpeakerUtilities::averageEmbeddings({{}}));
}

}  // namespace
