#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "TidewaterAudio/Diarizer/Clustering/AssignmentConfig.hpp"
#include "TidewaterAudio/Diarizer/Clustering/RawEmbedding.hpp"
#include "TidewaterAudio/Diarizer/Clustering/Speaker.hpp"

namespace tidewater {

struct AssignmentDecision {
    bool shouldAssign;
    bool shouldUpdate;
    float confidence;
    std::string reason;
};

struct SpeakerCreationParams {
    // A missing name becomes "Speaker " and the id.
    SpeakerCreationParams(std::string id, std::optional<std::string> name, float duration, std::vector<float> embedding,
                          SpeakerClock::time_point createdAt, SpeakerClock::time_point updatedAt)
        : id(std::move(id)),
          name(name ? std::move(*name) : "Speaker " + this->id),
          duration(duration),
          embedding(std::move(embedding)),
          createdAt(createdAt),
          updatedAt(updatedAt) {}

    std::string id;
    std::string name;
    float duration;
    std::vector<float> embedding;
    SpeakerClock::time_point createdAt;
    SpeakerClock::time_point updatedAt;
};

struct SpeakerCreationFailure {
    std::string reason;
};

// success or failure(reason:)
using SpeakerCreationResult = std::variant<SpeakerCreationParams, SpeakerCreationFailure>;

struct SpeakerUpdateResult {
    std::optional<std::vector<float>> updatedMainEmbedding;
    std::vector<RawEmbedding> updatedRawEmbeddings;
    float updatedDuration;
    bool shouldRecalculate;
};

// Stateless operations on speaker embeddings for callers that keep speaker
// state themselves; `cosineDistance` is the one distance of every speaker
// comparison.
class SpeakerUtilities {
public:
    struct ClosestSpeaker {
        std::optional<Speaker> speaker;
        float distance;
    };
    struct RawEmbeddingAddition {
        std::vector<RawEmbedding> updated;
        bool shouldRecalculate;
    };
    struct RawEmbeddingRemoval {
        std::vector<RawEmbedding> updated;
        std::optional<RawEmbedding> removed;
        bool shouldRecalculate;
    };
    struct MergedSpeakers {
        std::vector<RawEmbedding> mergedRaw;
        float mergedDuration;
        std::optional<std::vector<float>> newMainEmbedding;
    };

    // 1 − cosine similarity in [0, 2]; +∞ for empty, unequal or zero vectors.
    static float cosineDistance(const std::vector<float>& a, const std::vector<float>& b);
    static bool validateEmbedding(const std::vector<float>& embedding, float minMagnitude);
    static AssignmentDecision shouldAssignSpeaker(float distance, float duration, const AssignmentConfig& config);
    static ClosestSpeaker findClosestSpeaker(const std::vector<float>& embedding, const std::vector<Speaker>& candidates);
    static SpeakerCreationResult validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name,
                                                         float duration, const std::vector<float>& embedding,
                                                         const AssignmentConfig& config);
    static std::optional<Speaker> createSpeaker(const std::string& id, const std::optional<std::string>& name,
                                                float duration, const std::vector<float>& embedding,
                                                const AssignmentConfig& config);
    // `alpha` is the weight the current embedding keeps.
    static std::optional<std::vector<float>> updateEmbedding(const std::vector<float>& current,
                                                             const std::vector<float>& newEmbedding, float alpha);
    // Drops the first entry when the list holds `maxCapacity` or more (one
    // only); an empty list always takes the new entry.
    static std::optional<RawEmbeddingAddition> addRawEmbedding(const std::vector<RawEmbedding>& list,
                                                               const std::string& segmentId,
                                                               const std::vector<float>& embedding,
                                                               SpeakerClock::time_point timestamp,
                                                               std::int64_t maxCapacity);
    static RawEmbeddingRemoval removeRawEmbedding(const std::vector<RawEmbedding>& list, const std::string& segmentId);
    static std::optional<SpeakerUpdateResult> updateSpeakerWithSegment(
        const std::vector<float>& currentMainEmbedding, const std::vector<RawEmbedding>& currentRawEmbeddings,
        float currentDuration, float segmentDuration, const std::vector<float>& segmentEmbedding,
        const std::string& segmentId, float alpha, float minSegmentDuration);
    // A negative capacity counts as 0.
    static MergedSpeakers mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw, float speaker1Duration,
                                        const std::vector<RawEmbedding>& speaker2Raw, float speaker2Duration,
                                        std::int64_t maxCapacity);
    static std::optional<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& embeddings);
};

}  // namespace tidewater
