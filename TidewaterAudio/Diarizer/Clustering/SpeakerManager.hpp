#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TidewaterAudio/Diarizer/Clustering/RawEmbedding.hpp"
#include "TidewaterAudio/Diarizer/Clustering/Speaker.hpp"
#include "TidewaterAudio/Diarizer/Clustering/SpeakerInitializationMode.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"

namespace tidewater {

// The speaker database of the online diarizer, in memory only. A value: a
// copy is an independent database. Not thread-safe; its owner serialises
// calls. New speakers are numbered 1, 2, …, always above every numeric id
// the database holds, so a new voice never takes a stored speaker's id.
class SpeakerManager {
public:
    static constexpr std::size_t embeddingSize = 256;

    struct Match {
        std::optional<std::string> id;
        float distance;
    };
    struct MatchingSpeaker {
        std::string id;
        float distance;
    };
    struct MergeablePair {
        std::string speakerToMerge;
        std::string destination;
        bool operator==(const MergeablePair&) const = default;
    };
    struct GlobalSpeakerStats {
        std::int64_t totalSpeakers;
        float totalDuration;
        float averageConfidence;
        std::int64_t speakersWithHistory;
    };
    using Predicate = std::function<bool(const Speaker&)>;

    SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                   float minEmbeddingUpdateDuration);

    float speakerThreshold;
    float embeddingThreshold;
    float minSpeechDuration;
    // Kept for callers; no operation reads it.
    float minEmbeddingUpdateDuration;

    // Joins the closest speaker below the threshold (refining its embedding
    // below `embeddingThreshold`) or founds a new one when the segment lasts
    // at least `minSpeechDuration`. `confidence` and `newName` are unused.
    std::optional<Speaker> assignSpeaker(const std::vector<float>& embedding, float speechDuration,
                                         float confidence = 1.0f, std::optional<float> speakerThreshold = std::nullopt,
                                         const std::optional<std::string>& newName = std::nullopt);
    // Inclusive of the threshold, unlike the assignment.
    Match findSpeaker(const std::vector<float>& embedding, std::optional<float> speakerThreshold = std::nullopt) const;
    std::vector<MatchingSpeaker> findMatchingSpeakers(const std::vector<float>& embedding,
                                                      std::optional<float> speakerThreshold = std::nullopt) const;
    std::vector<std::string> findSpeakers(const Predicate& predicate) const;

    bool hasSpeaker(const std::string& id) const { return speakerDatabase_.count(id) != 0; }
    std::size_t speakerCount() const { return speakerDatabase_.size(); }
    std::vector<std::string> speakerIds() const;
    std::vector<std::string> permanentSpeakerIds() const;
    std::map<std::string, Speaker> getAllSpeakers() const { return speakerDatabase_; }
    std::vector<Speaker> getSpeakerList() const;
    std::optional<Speaker> getSpeaker(const std::string& id) const;

    void initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                 bool preserveIfPermanent);
    void reset(bool keepIfPermanent);
    void upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
                       const std::vector<float>& currentEmbedding, float duration,
                       const std::vector<RawEmbedding>& rawEmbeddings, std::int64_t updateCount,
                       std::optional<SpeakerClock::time_point> createdAt,
                       std::optional<SpeakerClock::time_point> updatedAt, bool isPermanent);
    void upsertSpeaker(const Speaker& speaker);
    void makeSpeakerPermanent(const std::string& id);
    void revokePermanence(const std::string& id);
    void resetPermanentFlags();
    void mergeSpeaker(const std::string& source, const std::string& destination,
                      const std::optional<std::string>& mergedName = std::nullopt, bool stopIfPermanent = true);
    std::vector<MergeablePair> findMergeablePairs(std::optional<float> speakerThreshold = std::nullopt,
                                                  bool excludeIfBothPermanent = true) const;
    void removeSpeaker(const std::string& id, bool keepIfPermanent = true);
    void removeSpeakersInactive(SpeakerClock::time_point since, bool keepIfPermanent = true);
    void removeSpeakersInactive(double seconds, bool keepIfPermanent = true);
    void removeSpeakers(const Predicate& predicate, bool keepIfPermanent = true);

    // Moves the first history entry of the segment to the end of the
    // target's history; false (and nothing moved) when either speaker or the
    // segment is missing, or when source and target are the same.
    bool reassignSegment(const std::string& segmentId, const std::string& from, const std::string& to);
    std::vector<std::string> getCurrentSpeakerNames() const;
    GlobalSpeakerStats getGlobalSpeakerStats() const;

    std::int64_t nextSpeakerId() const { return nextSpeakerId_; }
    std::int64_t highestSpeakerId() const { return highestSpeakerId_; }

private:
    Match findClosestSpeaker(const std::vector<float>& embedding) const;
    void updateExistingSpeaker(const std::string& id, const std::vector<float>& embedding, float duration,
                               float distance);
    std::optional<Speaker> createSpeaker(const std::vector<float>& embedding, float duration, float distance);
    // Both counters above every numeric id stored, and at least `floor`.
    void raiseCountersAboveStoredIds(std::int64_t floor);
    void noteNumericId(const std::string& id);

    AppLogger logger_{"SpeakerManager"};
    std::map<std::string, Speaker> speakerDatabase_;
    std::int64_t nextSpeakerId_ = 1;
    std::int64_t highestSpeakerId_ = 0;
};

}  // namespace tidewater
