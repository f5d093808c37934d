#include "TidewaterAudio/Diarizer/Clustering/SpeakerManager.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Clustering/SpeakerUtilities.hpp"
#include "TidewaterAudio/Diarizer/Utils/VDSPOperations.hpp"
#include "tests/TidewaterAudio/Shared/ToolkitLogRecorder.hpp"

namespace {

using tidewater::RawEmbedding;
using tidewater::Speaker;
using tidewater::SpeakerInitializationMode;
using tidewater::SpeakerManager;
using Clock = tidewater::SpeakerClock;
using testing::ElementsAre;
using Ids = std::vector<std::string>;

// A unit voice along `axis`, turned by `angle` radians towards the next axis:
// its cosine distance to the plain axis voice is 1 − cos(angle).
std::vector<float> voice(std::size_t axis, float angle = 0.0f, std::size_t size = 256) {
    std::vector<float> v(size, 0.0f);
    v[axis] = std::cos(angle);
    v[(axis + 1) % size] = std::sin(angle);
    return v;
}

// The angle whose cosine distance is `distance`.
float angleFor(float distance) { return std::acos(1 - distance); }

Speaker known(const std::string& id, std::size_t axis, bool permanent = false) {
    Speaker speaker(id, "Known " + id, voice(axis), 5.0f, std::nullopt, std::nullopt, permanent);
    speaker.rawEmbeddings.emplace_back("seg-" + id, voice(axis), Clock::now());
    return speaker;
}

class SpeakerManagerTest : public testing::Test {
protected:
    std::vector<std::string> messages() const { return log.messages("SpeakerManager"); }

    toolkittests::ToolkitLogRecorder log;
    // The online pipeline's settings for a clustering threshold of 0.5.
    SpeakerManager manager{0.6f, 0.4f, 1.0f, 2.0f};
};

TEST_F(SpeakerManagerTest, TheFirstVoiceIsSpeakerOne) {
    EXPECT_EQ(manager.nextSpeakerId(), 1);
    EXPECT_EQ(manager.highestSpeakerId(), 0);
    const auto first = manager.assignSpeaker(voice(0), 1.0f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id(), "1");
    EXPECT_EQ(first->name, "Speaker 1");
    EXPECT_FLOAT_EQ(first->duration, 1.0f);
    EXPECT_EQ(first->updateCount, 1);
    EXPECT_EQ(first->rawEmbeddings.size(), 1u);
    EXPECT_EQ(manager.nextSpeakerId(), 2);
    EXPECT_EQ(manager.highestSpeakerId(), 1);
    EXPECT_THAT(messages(), ElementsAre("Created new speaker 1 (distance to closest: inf)"));

    const auto second = manager.assignSpeaker(voice(10), 3.0f, 0.5f, std::nullopt, "Named");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id(), "2");
    EXPECT_EQ(second->name, "Speaker 2");
    EXPECT_EQ(messages().back(), "Created new speaker 2 (distance to closest: 1.0)");
}

TEST_F(SpeakerManagerTest, RefusedSegmentsChangeNothing) {
    manager.assignSpeaker(voice(0), 2.0f);
    for (std::size_t size : {255u, 257u}) {
        EXPECT_FALSE(manager.assignSpeaker(voice(3, 0, size), 2.0f));
        EXPECT_EQ(messages().back(), "Invalid embedding size: " + std::to_string(size));
    }
    EXPECT_FALSE(manager.assignSpeaker(voice(5), 0.5f));
    EXPECT_EQ(messages().back(), "Audio segment too short (0.5s) to create new speaker");
    EXPECT_EQ(manager.speakerCount(), 1u);
    EXPECT_EQ(manager.nextSpeakerId(), 2);
    // Exactly the minimum may found a speaker.
    EXPECT_EQ(manager.assignSpeaker(voice(5), 1.0f)->id(), "2");
}

TEST_F(SpeakerManagerTest, StrictAssignmentAgainstInclusiveLookup) {
    manager.assignSpeaker(voice(0), 2.0f);
    // A distance that is a float exactly at the threshold.
    manager.speakerThreshold =
        tidewater::SpeakerUtilities::cosineDistance(tidewater::VDSPOperations::l2Normalize(voice(0, angleFor(0.6f))),
                                                    manager.getSpeaker("1")->currentEmbedding);
    const auto atThreshold = voice(0, angleFor(0.6f));
    const auto found = manager.findSpeaker(atThreshold);
    ASSERT_TRUE(found.id);
    EXPECT_EQ(*found.id, "1");
    ASSERT_EQ(manager.findMatchingSpeakers(atThreshold).size(), 1u);
    EXPECT_EQ(manager.assignSpeaker(atThreshold, 2.0f)->id(), "2");
    EXPECT_FALSE(manager.findSpeaker(voice(100)).id);
}

TEST_F(SpeakerManagerTest, CloseSegmentsRefineAndFartherOnesOnlyAddTime) {
    manager.assignSpeaker(voice(0), 2.0f);
    const auto before = *manager.getSpeaker("1");

    const auto refined = manager.assignSpeaker(voice(0, angleFor(0.1f)), 3.0f);
    ASSERT_TRUE(refined);
    EXPECT_EQ(refined->id(), "1");
    EXPECT_EQ(refined->updateCount, 2);
    EXPECT_EQ(refined->rawEmbeddings.size(), 2u);
    EXPECT_FLOAT_EQ(refined->duration, 5.0f);
    EXPECT_NE(refined->currentEmbedding, before.currentEmbedding);

    // Between the embedding and speaker thresholds (0.5 from the refined
    // voice, turned the other way): duration only.
    const float refinedAngle = std::atan2(refined->currentEmbedding[1], refined->currentEmbedding[0]);
    const auto loose = manager.assignSpeaker(voice(0, refinedAngle - angleFor(0.5f)), 1.5f);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->id(), "1");
    EXPECT_EQ(loose->updateCount, 2);
    EXPECT_EQ(loose->rawEmbeddings.size(), 2u);
    EXPECT_EQ(loose->currentEmbedding, refined->currentEmbedding);
    EXPECT_FLOAT_EQ(loose->duration, 6.5f);
    EXPECT_GE(loose->updatedAt, refined->updatedAt);
}

TEST_F(SpeakerManagerTest, IdsSortByCodePoints) {
    for (std::size_t i = 0; i < 10; ++i) manager.assignSpeaker(voice(i * 20), 2.0f);
    manager.makeSpeakerPermanent("10");
    manager.makeSpeakerPermanent("2");
    EXPECT_EQ(manager.speakerIds(), (Ids{"1", "10", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(manager.getCurrentSpeakerNames(), manager.speakerIds());
    EXPECT_EQ(manager.permanentSpeakerIds(), (Ids{"10", "2"}));
    EXPECT_EQ(manager.findSpeakers([](const Speaker& s) { return s.isPermanent; }), (Ids{"10", "2"}));
}

TEST_F(SpeakerManagerTest, LoadingSetsTheCountersFromTheLoadedIds) {
    manager.initializeKnownSpeakers({known("3", 0), known("7", 10), known("alice", 20)}, SpeakerInitializationMode::skip,
                                    true);
    EXPECT_EQ(manager.nextSpeakerId(), 8);
    EXPECT_EQ(manager.highestSpeakerId(), 7);
    EXPECT_EQ(messages().back(), "Initialized with 3 known speakers, next ID will be: 8");
    EXPECT_EQ(manager.assignSpeaker(voice(100), 2.0f)->id(), "8");

    SpeakerManager names(0.6f, 0.4f, 1.0f, 2.0f);
    names.initializeKnownSpeakers({known("alice", 0), known("bob", 10)}, SpeakerInitializationMode::merge, true);
    EXPECT_EQ(names.nextSpeakerId(), 1);
    EXPECT_EQ(names.highestSpeakerId(), 0);
    names.initializeKnownSpeakers({known("x", 0, false)}, SpeakerInitializationMode::skip, true);
    EXPECT_EQ(names.assignSpeaker(voice(100), 2.0f)->id(), "1");
}

TEST_F(SpeakerManagerTest, NewIdsStartAboveEveryStoredId) {
    // Loading 2 after 9 is held must not leave 3 … 9 to be handed out again
    // over the stored speaker 9.
    manager.initializeKnownSpeakers({known("9", 0)}, SpeakerInitializationMode::skip, true);
    manager.initializeKnownSpeakers({known("2", 10)}, SpeakerInitializationMode::skip, true);
    EXPECT_EQ(manager.nextSpeakerId(), 10);
    for (int i = 0; i < 8; ++i) manager.assignSpeaker(voice(30 + 20 * i), 2.0f);
    EXPECT_EQ(manager.speakerCount(), 10u);
    EXPECT_EQ(manager.getSpeaker("9")->name, "Known 9");

    // An upserted id may still sit just ahead of the counter.
    SpeakerManager other(0.6f, 0.4f, 1.0f, 2.0f);
    other.upsertSpeaker(known("1", 0));
    other.initializeKnownSpeakers({}, SpeakerInitializationMode::merge, true);
    EXPECT_EQ(other.nextSpeakerId(), 2);
    EXPECT_EQ(other.assignSpeaker(voice(50), 2.0f)->id(), "2");
    EXPECT_EQ(other.getSpeaker("1")->name, "Known 1");
}

TEST_F(SpeakerManagerTest, LoadingModes) {
    const auto stored = [&](const std::string& id) { return manager.getSpeaker(id)->name; };
    manager.initializeKnownSpeakers({known("1", 0), known("2", 10, true)}, SpeakerInitializationMode::skip, true);

    Speaker renamed1 = known("1", 40), renamed2 = known("2", 50);
    renamed1.name = "New 1";
    renamed2.name = "New 2";
    manager.initializeKnownSpeakers({renamed1}, SpeakerInitializationMode::skip, true);
    EXPECT_EQ(stored("1"), "Known 1");
    EXPECT_EQ(messages()[messages().size() - 2], "Speaker 1 is already initialized. Skipping new speaker.");

    manager.initializeKnownSpeakers({renamed1, renamed2}, SpeakerInitializationMode::overwrite, true);
    EXPECT_EQ(stored("1"), "New 1");
    EXPECT_EQ(stored("2"), "Known 2");
    EXPECT_THAT(messages(), testing::Contains("Failed to overwrite Speaker 2 because it is permanent. Skipping"));
    manager.initializeKnownSpeakers({renamed2}, SpeakerInitializationMode::overwrite, false);
    EXPECT_EQ(stored("2"), "New 2");

    Speaker merged = known("1", 0);
    merged.name = "Merged 1";
    manager.initializeKnownSpeakers({merged}, SpeakerInitializationMode::merge, true);
    EXPECT_EQ(stored("1"), "Merged 1");
    EXPECT_EQ(manager.getSpeaker("1")->rawEmbeddings.size(), 2u);

    manager.initializeKnownSpeakers({known("5", 0, false)}, SpeakerInitializationMode::reset, false);
    EXPECT_EQ(manager.speakerIds(), (Ids{"5"}));
    EXPECT_EQ(manager.nextSpeakerId(), 6);

    manager.initializeKnownSpeakers({Speaker("bad", std::nullopt, voice(0, 0, 128), 1)}, SpeakerInitializationMode::skip,
                                    true);
    EXPECT_FALSE(manager.hasSpeaker("bad"));
    EXPECT_THAT(messages(), testing::Contains("Skipping speaker bad - invalid embedding size: 128"));
}

TEST_F(SpeakerManagerTest, ResetKeepsThePermanentOnes) {
    manager.initializeKnownSpeakers({known("4", 0, true), known("alice", 10, true), known("9", 20)},
                                    SpeakerInitializationMode::skip, true);
    manager.reset(true);
    EXPECT_EQ(manager.speakerIds(), (Ids{"4", "alice"}));
    EXPECT_EQ(manager.nextSpeakerId(), 5);
    EXPECT_EQ(manager.highestSpeakerId(), 4);
    manager.reset(false);
    EXPECT_EQ(manager.speakerCount(), 0u);
    EXPECT_EQ(manager.nextSpeakerId(), 1);
    EXPECT_EQ(messages().back(), "Speaker database reset");
}

TEST_F(SpeakerManagerTest, Upserts) {
    manager.assignSpeaker(voice(0), 2.0f);
    manager.assignSpeaker(voice(20), 2.0f);
    manager.upsertSpeaker("12", std::nullopt, {0, 2}, 1.0f, {}, 3, std::nullopt, std::nullopt, false);
    EXPECT_EQ(manager.nextSpeakerId(), 13);
    EXPECT_EQ(manager.highestSpeakerId(), 12);
    const auto inserted = *manager.getSpeaker("12");
    EXPECT_EQ(inserted.name, "12");
    EXPECT_EQ(inserted.currentEmbedding, (std::vector<float>{0, 1}));
    EXPECT_EQ(inserted.updateCount, 3);

    manager.makeSpeakerPermanent("12");
    manager.upsertSpeaker("12", std::nullopt, {0, 2}, 4.0f, {}, 5, std::nullopt, std::nullopt, false);
    const auto updated = *manager.getSpeaker("12");
    EXPECT_TRUE(updated.isPermanent);
    EXPECT_EQ(updated.name, "12");
    EXPECT_EQ(updated.currentEmbedding, (std::vector<float>{0, 2}));
    EXPECT_EQ(updated.createdAt, inserted.createdAt);
    EXPECT_EQ(messages().back(), "Updated existing speaker: 12");

    manager.upsertSpeaker("9223372036854775807", std::nullopt, {1}, 0, {}, 1, std::nullopt, std::nullopt, false);
    EXPECT_EQ(manager.nextSpeakerId(), 9223372036854775807LL);
    EXPECT_TRUE(manager.assignSpeaker(voice(120), 2.0f) == std::nullopt);
    EXPECT_EQ(manager.speakerCount(), 4u);
}

TEST_F(SpeakerManagerTest, PermanenceAndMerging) {
    manager.initializeKnownSpeakers({known("1", 0), known("2", 10, true), known("3", 20)},
                                    SpeakerInitializationMode::skip, true);
    manager.makeSpeakerPermanent("nobody");
    manager.revokePermanence("nobody");
    EXPECT_THAT(messages(), testing::IsSupersetOf({"Failed to mark speaker nobody as permanent (speaker not found).",
                                                   "Failed to revoke permanence from speaker nobody (speaker not found)."}));

    manager.mergeSpeaker("2", "1", std::nullopt, true);
    EXPECT_TRUE(manager.hasSpeaker("2"));
    manager.mergeSpeaker("1", "2", "Both", true);
    EXPECT_FALSE(manager.hasSpeaker("1"));
    EXPECT_EQ(manager.getSpeaker("2")->name, "Both");
    EXPECT_FLOAT_EQ(manager.getSpeaker("2")->duration, 10.0f);
    manager.mergeSpeaker("3", "3");
    manager.mergeSpeaker("3", "missing");
    EXPECT_TRUE(manager.hasSpeaker("3"));

    manager.resetPermanentFlags();
    EXPECT_TRUE(manager.permanentSpeakerIds().empty());
}

TEST_F(SpeakerManagerTest, MergeablePairs) {
    SpeakerManager one(0.6f, 0.4f, 1.0f, 2.0f);
    one.upsertSpeaker(known("a", 0));
    EXPECT_TRUE(one.findMergeablePairs().empty());

    manager.upsertSpeaker(known("a", 0));
    manager.upsertSpeaker(known("b", 0));
    manager.upsertSpeaker(known("c", 0, true));
    manager.upsertSpeaker(known("d", 0, true));
    manager.upsertSpeaker(known("far", 100));
    using Pair = SpeakerManager::MergeablePair;
    EXPECT_THAT(manager.findMergeablePairs(0.1f),
                ElementsAre(Pair{"b", "a"}, Pair{"a", "c"}, Pair{"a", "d"}, Pair{"b", "c"}, Pair{"b", "d"}));
    EXPECT_THAT(messages(), testing::Contains("findMergeablePairs: Skipping c and d as both are permanent"));
    // A distance equal to the threshold is not below it.
    EXPECT_TRUE(manager.findMergeablePairs(0.0f).empty());
}

TEST_F(SpeakerManagerTest, Removal) {
    manager.initializeKnownSpeakers({known("1", 0), known("2", 10, true), known("3", 20), known("4", 30)},
                                    SpeakerInitializationMode::skip, true);
    manager.removeSpeaker("2");
    EXPECT_EQ(messages().back(), "Failed to remove speaker: 2 (Speaker is permanent)");
    manager.removeSpeaker("missing");
    EXPECT_EQ(messages().back(), "Failed to remove speaker: missing (Speaker not found)");
    manager.removeSpeaker("4");
    EXPECT_EQ(messages().back(), "Removing speaker: 4");

    Speaker old = known("old", 40);
    const auto cutoff = Clock::now() - std::chrono::hours(1);
    old.updatedAt = cutoff - std::chrono::seconds(1);
    Speaker edge = known("edge", 50);
    edge.updatedAt = cutoff;
    manager.upsertSpeaker(old);
    manager.upsertSpeaker(edge);
    manager.removeSpeakersInactive(cutoff);
    EXPECT_FALSE(manager.hasSpeaker("old"));
    EXPECT_TRUE(manager.hasSpeaker("edge"));
    EXPECT_THAT(messages(), testing::Contains("Removing speaker old due to inactivity"));
    manager.removeSpeakersInactive(60.0 * 30);
    EXPECT_FALSE(manager.hasSpeaker("edge"));

    manager.removeSpeakers([](const Speaker&) { return true; });
    EXPECT_EQ(manager.speakerIds(), (Ids{"2"}));
    manager.removeSpeakers([](const Speaker&) { return true; }, false);
    EXPECT_EQ(manager.speakerCount(), 0u);
}

TEST_F(SpeakerManagerTest, ReassigningASegment) {
    Speaker from = known("1", 0), to = known("2", 10);
    from.rawEmbeddings.emplace_back("moved", voice(1), Clock::now());
    from.rawEmbeddings.emplace_back("last", voice(2), Clock::now());
    from.rawEmbeddings.emplace_back("moved", voice(3), Clock::now());
    for (int i = 0; i < 50; ++i) to.rawEmbeddings.emplace_back("t" + std::to_string(i), voice(10), Clock::now());
    manager.upsertSpeaker(from);
    manager.upsertSpeaker(to);

    EXPECT_TRUE(manager.reassignSegment("moved", "1", "2"));
    const auto source = *manager.getSpeaker("1"), target = *manager.getSpeaker("2");
    ASSERT_EQ(source.rawEmbeddings.size(), 3u);
    EXPECT_EQ(source.rawEmbeddings[1].segmentId(), "last");
    EXPECT_EQ(source.rawEmbeddings[2].segmentId(), "moved");
    ASSERT_EQ(target.rawEmbeddings.size(), 52u);
    EXPECT_EQ(target.rawEmbeddings.back().embedding(), voice(1));
    EXPECT_EQ(source.currentEmbedding, from.currentEmbedding);
    EXPECT_EQ(target.duration, to.duration);
    EXPECT_EQ(messages().back(), "Reassigned segment moved from 1 to 2");

    EXPECT_FALSE(manager.reassignSegment("moved", "1", "9"));
    EXPECT_EQ(messages().back(), "One or both speakers not found: from=1, to=9");
    EXPECT_FALSE(manager.reassignSegment("none", "1", "2"));
    EXPECT_EQ(messages().back(), "Segment none not found in speaker 1");
    EXPECT_FALSE(manager.reassignSegment("last", "1", "1"));
    EXPECT_EQ(manager.getSpeaker("1")->rawEmbeddings.size(), 3u);
}

TEST_F(SpeakerManagerTest, GlobalStatistics) {
    const auto empty = manager.getGlobalSpeakerStats();
    EXPECT_EQ(empty.totalSpeakers, 0);
    EXPECT_TRUE(messages().empty());

    const std::vector<std::int64_t> counts = {1, 5, 30};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        manager.upsertSpeaker(std::to_string(i + 1), std::nullopt, voice(i), i == 0 ? 2.0f : 1.75f,
                              i == 2 ? std::vector<RawEmbedding>{} : std::vector<RawEmbedding>{RawEmbedding("s", voice(i), Clock::now())},
                              counts[i], std::nullopt, std::nullopt, false);
    }
    const auto stats = manager.getGlobalSpeakerStats();
    EXPECT_EQ(stats.totalSpeakers, 3);
    EXPECT_FLOAT_EQ(stats.totalDuration, 5.5f);
    EXPECT_EQ(stats.averageConfidence, 1.0f);
    EXPECT_EQ(stats.speakersWithHistory, 2);
    EXPECT_EQ(messages().back(), "Global stats - Speakers: 3, Duration: 5.5s, Avg confidence: 1.20, With history: 2");

    SpeakerManager ones(0.6f, 0.4f, 1.0f, 2.0f);
    for (int i = 0; i < 3; ++i) ones.upsertSpeaker(known(std::to_string(i), i));
    EXPECT_FLOAT_EQ(ones.getGlobalSpeakerStats().averageConfidence, 0.1f);
}

TEST_F(SpeakerManagerTest, CopiesAreIndependentDatabases) {
    manager.assignSpeaker(voice(0), 2.0f);
    SpeakerManager copy = manager;
    copy.assignSpeaker(voice(50), 2.0f);
    EXPECT_EQ(manager.speakerCount(), 1u);
    EXPECT_EQ(copy.speakerCount(), 2u);
    EXPECT_EQ(manager.nextSpeakerId(), 2);
}

}  // namespace
