#include "TidewaterAudio/Diarizer/Clustering/SpeakerUtilities.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Accelerate/Dot.hpp"
#include "TidewaterAudio/Diarizer/Utils/VDSPOperations.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/FloatText.hpp"

namespace tidewater {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float minimumMagnitude = 0.1f;
constexpr std::int64_t historyCapacity = 50;

const AppLogger& logger() {
    static const AppLogger instance("SpeakerUtilities");
    return instance;
}

float dot(const std::vector<float>& a, const std::vector<float>& b) {
    return platform::accelerate::dot(a.data(), b.data(), static_cast<std::int64_t>(a.size()));
}

}  // namespace

float SpeakerUtilities::cosineDistance(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) {
        logger().error("Invalid embeddings: a.count=" + std::to_string(a.size()) +
                       ", b.count=" + std::to_string(b.size()));
        return infinity;
    }
    const float product = dot(a, b);
    const float squaresA = dot(a, a);
    const float squaresB = dot(b, b);
    if (squaresA <= 0 || squaresB <= 0) {
        logger().warning("Zero magnitude embedding detected");
        return infinity;
    }
    // Stored embeddings are unit length; skip the roots and division then.
    const bool unitLength = std::fabs(squaresA - 1) <= 0.001f && std::fabs(squaresB - 1) <= 0.001f;
    const float similarity = unitLength ? product : product / (std::sqrt(squaresA) * std::sqrt(squaresB));
    if (similarity <= -1) return 2.0f;
    if (similarity > 1) return 0.0f;
    return 1 - similarity;
}

bool SpeakerUtilities::validateEmbedding(const std::vector<float>& embedding, float minMagnitude) {
    if (embedding.empty()) {
        logger().error("Empty embedding");
        return false;
    }
    const float magnitude = std::sqrt(dot(embedding, embedding));
    if (!(magnitude > minMagnitude)) {
        logger().warning("Low magnitude embedding: " + shortestText(magnitude));
        return false;
    }
    if (std::any_of(embedding.begin(), embedding.end(), [](float value) { return !std::isfinite(value); })) {
        logger().error("Embedding contains NaN or Inf");
        return false;
    }
    return true;
}

AssignmentDecision SpeakerUtilities::shouldAssignSpeaker(float distance, float duration,
                                                         const AssignmentConfig& config) {
    const float confidence = 1 - distance;
    if (distance < 0.2f) {
        return {true, duration >= config.minSpeakerDuration, confidence, "Very high confidence match"};
    }
    if (distance < config.maxDistanceForAssignment && duration >= config.minSegmentDuration) {
        return {true, duration >= config.minSpeakerDuration && distance <= config.maxDistanceForUpdate, confidence,
                "Sufficient confidence and duration"};
    }
    if (distance < config.maxDistanceForAssignment) return {false, false, confidence, "Duration too short"};
    return {false, false, confidence, "Distance too far"};
}

SpeakerUtilities::ClosestSpeaker SpeakerUtilities::findClosestSpeaker(const std::vector<float>& embedding,
                                                                      const std::vector<Speaker>& candidates) {
    ClosestSpeaker closest{std::nullopt, infinity};
    for (const Speaker& candidate : candidates) {
        const float distance = cosineDistance(embedding, candidate.currentEmbedding);
        if (distance < closest.distance) closest = {candidate, distance};
    }
    return closest;
}

SpeakerCreationResult SpeakerUtilities::validateSpeakerCreation(const std::string& id,
                                                                const std::optional<std::string>& name,
                                                                float duration, const std::vector<float>& embedding,
                                                                const AssignmentConfig& config) {
    if (!(config.minSpeakerDuration <= duration)) {
        return SpeakerCreationFailure{"Duration " + shortestText(duration) + " < minimum " +
                                      shortestText(config.minSpeakerDuration)};
    }
    if (!validateEmbedding(embedding, minimumMagnitude)) {
        return SpeakerCreationFailure{"Invalid embedding: failed quality checks"};
    }
    const SpeakerClock::time_point now = SpeakerClock::now();
    return SpeakerCreationParams(id, name, duration, VDSPOperations::l2Normalize(embedding), now, now);
}

std::optional<Speaker> SpeakerUtilities::createSpeaker(const std::string& id, const std::optional<std::string>& name,
                                                       float duration, const std::vector<float>& embedding,
                                                       const AssignmentConfig& config) {
    const SpeakerCreationResult result = validateSpeakerCreation(id, name, duration, embedding, config);
    if (const auto* failure = std::get_if<SpeakerCreationFailure>(&result)) {
        logger().error("Failed to create speaker: " + failure->reason);
        return std::nullopt;
    }
    const auto& params = std::get<SpeakerCreationParams>(result);
    return Speaker(params.id, params.name, params.embedding, params.duration, params.createdAt, params.updatedAt);
}

std::optional<std::vector<float>> SpeakerUtilities::updateEmbedding(const std::vector<float>& current,
                                                                    const std::vector<float>& newEmbedding,
                                                                    float alpha) {
    if (current.empty() || current.size() != newEmbedding.size() || !validateEmbedding(newEmbedding, minimumMagnitude)) {
        logger().error("Invalid embeddings for update");
        return std::nullopt;
    }
    const std::vector<float> c = VDSPOperations::l2Normalize(current);
    const std::vector<float> n = VDSPOperations::l2Normalize(newEmbedding);
    std::vector<float> blended(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) blended[i] = alpha * c[i] + (1 - alpha) * n[i];
    return VDSPOperations::l2Normalize(blended);
}

std::optional<SpeakerUtilities::RawEmbeddingAddition> SpeakerUtilities::addRawEmbedding(
    const std::vector<RawEmbedding>& list, const std::string& segmentId, const std::vector<float>& embedding,
    SpeakerClock::time_point timestamp, std::int64_t maxCapacity) {
    if (!validateEmbedding(embedding, minimumMagnitude)) {
        logger().warning("Invalid embedding for segment " + segmentId);
        return std::nullopt;
    }
    std::vector<RawEmbedding> updated = list;
    if (!updated.empty() && static_cast<std::int64_t>(updated.size()) >= maxCapacity) updated.erase(updated.begin());
    const bool shouldRecalculate = updated.size() > 1;
    updated.emplace_back(segmentId, embedding, timestamp);
    return RawEmbeddingAddition{std::move(updated), shouldRecalculate};
}

SpeakerUtilities::RawEmbeddingRemoval SpeakerUtilities::removeRawEmbedding(const std::vector<RawEmbedding>& list,
                                                                           const std::string& segmentId) {
    std::vector<RawEmbedding> updated = list;
    const auto found = std::find_if(updated.begin(), updated.end(),
                                    [&](const RawEmbedding& entry) { return entry.segmentId() == segmentId; });
    if (found == updated.end()) return {std::move(updated), std::nullopt, false};
    RawEmbedding removed = *found;
    updated.erase(found);
    const bool shouldRecalculate = !updated.empty();
    return {std::move(updated), std::move(removed), shouldRecalculate};
}

std::optional<SpeakerUpdateResult> SpeakerUtilities::updateSpeakerWithSegment(
    const std::vector<float>& currentMainEmbedding, const std::vector<RawEmbedding>& currentRawEmbeddings,
    float currentDuration, float segmentDuration, const std::vector<float>& segmentEmbedding,
    const std::string& segmentId, float alpha, float minSegmentDuration) {
    if (!(minSegmentDuration <= segmentDuration)) return std::nullopt;
    if (!validateEmbedding(segmentEmbedding, minimumMagnitude)) return std::nullopt;
    const std::vector<float> normalized = VDSPOperations::l2Normalize(segmentEmbedding);
    auto addition = addRawEmbedding(currentRawEmbeddings, segmentId, normalized, SpeakerClock::now(), historyCapacity);
    if (!addition) return std::nullopt;
    return SpeakerUpdateResult{updateEmbedding(currentMainEmbedding, normalized, alpha), std::move(addition->updated),
                               currentDuration + segmentDuration, addition->shouldRecalculate};
}

SpeakerUtilities::MergedSpeakers SpeakerUtilities::mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw,
                                                                 float speaker1Duration,
                                                                 const std::vector<RawEmbedding>& speaker2Raw,
                                                                 float speaker2Duration, std::int64_t maxCapacity) {
    std::vector<RawEmbedding> merged = speaker1Raw;
    merged.insert(merged.end(), speaker2Raw.begin(), speaker2Raw.end());
    const auto capacity = static_cast<std::size_t>(std::max<std::int64_t>(maxCapacity, 0));
    if (capacity < merged.size()) {
        std::stable_sort(merged.begin(), merged.end(), [](const RawEmbedding& a, const RawEmbedding& b) {
            return a.timestamp() > b.timestamp();
        });
        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(capacity), merged.end());
    }
    std::vector<std::vector<float>> embeddings;
    for (const RawEmbedding& entry : merged) embeddings.push_back(entry.embedding());
    return {std::move(merged), speaker1Duration + speaker2Duration, averageEmbeddings(embeddings)};
}

std::optional<std::vector<float>> SpeakerUtilities::averageEmbeddings(const std::vector<std::vector<float>>& embeddings) {
    if (embeddings.empty() || embeddings.front().empty()) return std::nullopt;
    const std::size_t dimension = embeddings.front().size();
    std::vector<float> sum(dimension, 0.0f);
    std::size_t count = 0;
    for (const std::vector<float>& embedding : embeddings) {
        if (embedding.size() != dimension) continue;
        for (std::size_t i = 0; i < dimension; ++i) sum[i] += embedding[i];
        ++count;
    }
    for (float& value : sum) value /= static_cast<float>(count);
    return VDSPOperations::l2Normalize(sum);
}

}  // namespace tidewater
