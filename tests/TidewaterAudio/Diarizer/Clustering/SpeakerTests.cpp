#include "TidewaterAudio/Diarizer/Clustering/Speaker.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Clustering/SendableSpeaker.hpp"

namespace {

using tidewater::RawEmbedding;
using tidewater::SendableSpeaker;
using tidewater::Speaker;
using Clock = tidewater::SpeakerClock;

std::vector<float> axis(std::size_t size, std::size_t index, float length = 1.0f) {
    std::vector<float> v(size, 0.0f);
    v[index] = length;
    return v;
}

RawEmbedding entry(const std::string& id, std::vector<float> embedding, int secondsAgo = 0) {
    return RawEmbedding(id, embedding, Clock::now() - std::chrono::seconds(secondsAgo));
}

float norm(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += static_cast<double>(x) * x;
    return static_cast<float>(std::sqrt(sum));
}

TEST(SpeakerTest, ANewSpeakerWithoutIdOrNameTakesAUUIDForBoth) {
    const Speaker speaker(std::nullopt, std::nullopt, {3.0f, 4.0f}, 2.5f);
    EXPECT_EQ(speaker.id().size(), 36u);
    EXPECT_EQ(speaker.name, speaker.id());
    EXPECT_EQ(speaker.updateCount, 1);
    EXPECT_TRUE(speaker.rawEmbeddings.empty());
    EXPECT_FALSE(speaker.isPermanent);
    EXPECT_EQ(speaker.createdAt, speaker.updatedAt);
    EXPECT_FLOAT_EQ(speaker.currentEmbedding[0], 0.6f);
    EXPECT_FLOAT_EQ(speaker.duration, 2.5f);
    EXPECT_NE(Speaker(std::nullopt, std::nullopt, {}, 0).id(), speaker.id());
}

TEST(SpeakerTest, WeakOrBrokenEmbeddingsChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& weak : {std::vector<float>{0.0999f, 0.0f}, std::vector<float>{0.05f, 0.05f},
                             std::vector<float>{0.0f, 0.0f}, std::vector<float>{nan, 1.0f}}) {
        Speaker speaker("1", "One", {1.0f, 0.0f}, 1.0f, Clock::now() - std::chrono::hours(1),
                        Clock::now() - std::chrono::hours(1));
        const auto before = speaker.updatedAt;
        // Appended as stored, bypassing the normalising initialiser's scale.
        speaker.addRawEmbedding(RawEmbedding::fromJSON({{"segmentId", "s"}, {"embedding", weak}, {"timestamp", 0.0}}));
        speaker.updateMainEmbedding(3.0f, weak, "t", 0.9f);
        EXPECT_TRUE(speaker.rawEmbeddings.empty());
        EXPECT_EQ(speaker.updatedAt, before);
        EXPECT_EQ(speaker.updateCount, 1);
        EXPECT_FLOAT_EQ(speaker.duration, 1.0f);
    }
}

TEST(SpeakerTest, TheHistoryKeepsTheFiftyLatestAppended) {
    Speaker speaker("1", std::nullopt, axis(4, 0), 0);
    for (int i = 0; i < 51; ++i) speaker.addRawEmbedding(entry("s" + std::to_string(i), axis(4, i % 4)));
    ASSERT_EQ(speaker.rawEmbeddings.size(), 50u);
    EXPECT_EQ(speaker.rawEmbeddings.front().segmentId(), "s1");
    EXPECT_EQ(speaker.rawEmbeddings.back().segmentId(), "s50");
}

TEST(SpeakerTest, TheMeanSkipsEntriesOfAnotherLength) {
    Speaker speaker("1", std::nullopt, axis(256, 0), 0);
    speaker.addRawEmbedding(entry("a", axis(256, 0)));
    speaker.addRawEmbedding(entry("b", axis(192, 1)));
    speaker.addRawEmbedding(entry("c", axis(256, 2)));
    ASSERT_EQ(speaker.currentEmbedding.size(), 256u);
    EXPECT_NEAR(speaker.currentEmbedding[0], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(speaker.currentEmbedding[1], 0.0f, 1e-6);
    EXPECT_NEAR(speaker.currentEmbedding[2], std::sqrt(0.5f), 1e-6);

    // A 192-value update joins the history but is left out of the mean, and
    // no blend follows since the lengths differ.
    speaker.updateMainEmbedding(2.0f, axis(192, 3, 5.0f), "d", 0.9f);
    EXPECT_EQ(speaker.rawEmbeddings.size(), 4u);
    EXPECT_NEAR(speaker.currentEmbedding[0], std::sqrt(0.5f), 1e-6);
    EXPECT_FLOAT_EQ(speaker.duration, 2.0f);
    EXPECT_EQ(speaker.updateCount, 2);
}

TEST(SpeakerTest, AnUpdateBlendsTheHistoryMeanWithTheNewSegment) {
    Speaker speaker("1", std::nullopt, axis(2, 0), 1.0f);
    speaker.addRawEmbedding(entry("a", axis(2, 0)));
    speaker.updateMainEmbedding(1.5f, {0.0f, 3.0f}, "b", 0.9f);
    // Mean of (1, 0) and (0, 1) normalised is (√½, √½); 0.9 of it plus 0.1 of
    // (0, 1), normalised.
    const float h = std::sqrt(0.5f);
    const float x = 0.9f * h, y = 0.9f * h + 0.1f;
    const float length = std::sqrt(x * x + y * y);
    EXPECT_NEAR(speaker.currentEmbedding[0], x / length, 1e-6);
    EXPECT_NEAR(speaker.currentEmbedding[1], y / length, 1e-6);
    EXPECT_NEAR(norm(speaker.currentEmbedding), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(speaker.duration, 2.5f);
    EXPECT_EQ(speaker.updateCount, 2);
    EXPECT_EQ(speaker.rawEmbeddings.back().segmentId(), "b");
}

TEST(SpeakerTest, RemovingHistoryEntries) {
    Speaker speaker("1", std::nullopt, axis(2, 0), 0);
    speaker.addRawEmbedding(entry("only", axis(2, 1)));
    const auto main = speaker.currentEmbedding;
    EXPECT_FALSE(speaker.removeRawEmbedding("unknown"));
    const auto removed = speaker.removeRawEmbedding("only");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->segmentId(), "only");
    EXPECT_TRUE(speaker.rawEmbeddings.empty());
    EXPECT_EQ(speaker.currentEmbedding, main);
}

TEST(SpeakerTest, MergingKeepsTheNewestFiftyNewestFirst) {
    Speaker mine("1", "Mine", axis(2, 0), 2.0f), theirs("2", "Theirs", axis(2, 1), 3.0f);
    theirs.updateCount = 4;
    for (int i = 0; i < 30; ++i) {
        mine.rawEmbeddings.push_back(entry("m" + std::to_string(i), axis(2, 0), 100 - 2 * i));
        theirs.rawEmbeddings.push_back(entry("t" + std::to_string(i), axis(2, 1), 99 - 2 * i));
    }
    mine.mergeWith(theirs);
    ASSERT_EQ(mine.rawEmbeddings.size(), 50u);
    EXPECT_EQ(mine.rawEmbeddings.front().segmentId(), "t29");
    EXPECT_EQ(mine.rawEmbeddings[1].segmentId(), "m29");
    EXPECT_EQ(mine.rawEmbeddings.back().segmentId(), "m5");
    EXPECT_EQ(mine.name, "Mine");
    EXPECT_FLOAT_EQ(mine.duration, 5.0f);
    EXPECT_EQ(mine.updateCount, 5);
    EXPECT_EQ(theirs.rawEmbeddings.size(), 30u);

    Speaker small("3", std::nullopt, axis(2, 0), 0), other("4", std::nullopt, axis(2, 1), 0);
    for (int i = 0; i < 20; ++i) {
        small.rawEmbeddings.push_back(entry("a" + std::to_string(i), axis(2, 0), i));
        other.rawEmbeddings.push_back(entry("b" + std::to_string(i), axis(2, 1), 100 + i));
    }
    small.mergeWith(other, "Renamed");
    ASSERT_EQ(small.rawEmbeddings.size(), 40u);
    EXPECT_EQ(small.rawEmbeddings.front().segmentId(), "a0");
    EXPECT_EQ(small.rawEmbeddings[20].segmentId(), "b0");
    EXPECT_EQ(small.name, "Renamed");
}

TEST(SpeakerTest, IdentityIsTheIdAlone) {
    const Speaker a("7", "A", axis(2, 0), 1), b("7", "B", axis(2, 1), 9);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Speaker::Hash{}(a), Speaker::Hash{}(b));
    EXPECT_FALSE(a == Speaker("8", "A", axis(2, 0), 1));
}

TEST(SpeakerTest, SnapshotIds) {
    const struct {
        std::string id;
        std::optional<std::int64_t> value;
    } cases[] = {{"7", 7}, {"-3", -3}, {"+12", 12}, {"007", 7}, {"1a", {}}, {" 1", {}}, {"", {}}, {"+", {}},
                 {"-", {}}, {"+-1", {}}, {"9223372036854775808", {}}, {"alice", {}}};
    for (const auto& c : cases) {
        const SendableSpeaker snapshot = Speaker(c.id, "x", {1.0f}, 0).toSendable();
        if (c.value) {
            EXPECT_EQ(snapshot.id(), *c.value) << c.id;
        } else {
            EXPECT_GE(snapshot.id(), 0) << c.id;
            EXPECT_EQ(snapshot.id(), SendableSpeaker::stableHash(c.id)) << c.id;
        }
    }
    // The same in every process: |FNV-1a| of "alice".
    EXPECT_EQ(SendableSpeaker::stableHash("alice"), 5803779529149266183LL);
    EXPECT_NE(SendableSpeaker::stableHash("alice"), SendableSpeaker::stableHash("bob"));
}

TEST(SpeakerTest, SnapshotLabelAndEquality) {
    const auto now = Clock::now();
    const SendableSpeaker unnamed(7, "", 1.0f, {}, now, now);
    EXPECT_EQ(unnamed.label(), "Speaker #7");
    EXPECT_EQ(SendableSpeaker(7, "Ann", 1.0f, {}, now, now).label(), "Ann");
    EXPECT_FALSE(unnamed == SendableSpeaker(7, "Ann", 1.0f, {}, now, now));
    EXPECT_EQ(unnamed, SendableSpeaker(7, "", 9.0f, {1.0f}, now, now));
    std::unordered_set<SendableSpeaker, SendableSpeaker::Hash> set{unnamed};
    EXPECT_EQ(set.count(SendableSpeaker(7, "", 2.0f, {}, now, now)), 1u);
}

TEST(SpeakerTest, SerialisedFormRoundTripsAndNeedsEveryKey) {
    Speaker speaker("3", "Three", {3.0f, 4.0f}, 4.5f, tidewater::timeFromSecondsSince1970(1.7e9),
                    tidewater::timeFromSecondsSince1970(1.7e9 + 60), true);
    speaker.addRawEmbedding(RawEmbedding("seg", {0.0f, 2.0f}, tidewater::timeFromSecondsSince1970(1.7e9 + 30)));
    speaker.updateCount = 4;
    const nlohmann::ordered_json json = speaker.toJSON();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "currentEmbedding", "duration", "createdAt", "updatedAt",
                                              "updateCount", "rawEmbeddings", "isPermanent"}));
    nlohmann::json stored = nlohmann::json::parse(json.dump());
    stored["currentEmbedding"] = {3.0, 4.0};
    stored["unknown"] = "ignored";
    const Speaker read = Speaker::fromJSON(stored);
    EXPECT_EQ(read.id(), "3");
    EXPECT_EQ(read.currentEmbedding, (std::vector<float>{3.0f, 4.0f}));
    EXPECT_EQ(read.updateCount, 4);
    EXPECT_TRUE(read.isPermanent);
    EXPECT_EQ(read.createdAt, speaker.createdAt);
    ASSERT_EQ(read.rawEmbeddings.size(), 1u);
    EXPECT_EQ(read.rawEmbeddings[0].segmentId(), "seg");
    EXPECT_EQ(read.rawEmbeddings[0].timestamp(), speaker.rawEmbeddings[0].timestamp());

    stored.erase("isPermanent");
    EXPECT_THROW(Speaker::fromJSON(stored), nlohmann::json::exception);
}

}  // namespace
