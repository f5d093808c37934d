#include "TidewaterAudio/Diarizer/Clustering/SpeakerManager.hpp"

#include <algorithm>
#include <limits>

#include "Platform/Accelerate/Dot.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "TidewaterAudio/Diarizer/Clustering/SpeakerUtilities.hpp"
#include "TidewaterAudio/Diarizer/Utils/VDSPOperations.hpp"
#include "TidewaterAudio/Shared/FloatText.hpp"

namespace tidewater {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr std::int64_t largestNumber = std::numeric_limits<std::int64_t>::max();
constexpr float historyWeight = 0.9f;

}  // namespace

SpeakerManager::SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                               float minEmbeddingUpdateDuration)
    : speakerThreshold(speakerThreshold),
      embeddingThreshold(embeddingThreshold),
      minSpeechDuration(minSpeechDuration),
      minEmbeddingUpdateDuration(minEmbeddingUpdateDuration) {}

std::optional<Speaker> SpeakerManager::assignSpeaker(const std::vector<float>& embedding, float speechDuration,
                                                     float, std::optional<float> threshold,
                                                     const std::optional<std::string>&) {
    if (embedding.size() != embeddingSize) {
        logger_.error("Invalid embedding size: " + std::to_string(embedding.size()));
        return std::nullopt;
    }
    const std::vector<float> normalized = VDSPOperations::l2Normalize(embedding);
    const Match closest = findClosestSpeaker(normalized);
    if (closest.id && closest.distance < threshold.value_or(speakerThreshold)) {
        updateExistingSpeaker(*closest.id, normalized, speechDuration, closest.distance);
        return getSpeaker(*closest.id);
    }
    if (minSpeechDuration <= speechDuration) return createSpeaker(normalized, speechDuration, closest.distance);
    logger_.debug("Audio segment too short (" + shortestText(speechDuration) + "s) to create new speaker");
    return std::nullopt;
}

std::optional<Speaker> SpeakerManager::createSpeaker(const std::vector<float>& embedding, float duration,
                                                     float distance) {
    std::int64_t number = nextSpeakerId_;
    while (hasSpeaker(std::to_string(number))) {
        if (number == largestNumber) {
            logger_.error("No free speaker number is left; remove or reset speakers before adding new ones");
            return std::nullopt;
        }
        ++number;
    }
    const std::string id = std::to_string(number);
    nextSpeakerId_ = number == largestNumber ? number : number + 1;
    highestSpeakerId_ = std::max(highestSpeakerId_, number);

    const SpeakerClock::time_point now = SpeakerClock::now();
    Speaker speaker(id, "Speaker " + id, embedding, duration, now, now, false);
    speaker.addRawEmbedding(RawEmbedding(platform::identifiers::newUUIDString(), embedding, now));
    speakerDatabase_.emplace(id, speaker);
    logger_.info("Created new speaker " + id + " (distance to closest: " + shortestText(distance) + ")");
    return speaker;
}

SpeakerManager::Match SpeakerManager::findClosestSpeaker(const std::vector<float>& embedding) const {
    Match best{std::nullopt, infinity};
    for (const auto& [id, speaker] : speakerDatabase_) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance < best.distance) best = {id, distance};
    }
    return best;
}

void SpeakerManager::updateExistingSpeaker(const std::string& id, const std::vector<float>& embedding,
                                           float duration, float distance) {
    const auto stored = speakerDatabase_.find(id);
    if (stored == speakerDatabase_.end()) {
        logger_.error("Speaker " + id + " not found in database");
        return;
    }
    Speaker& speaker = stored->second;
    if (distance < embeddingThreshold) {
        const float squares =
            platform::accelerate::dot(embedding.data(), embedding.data(), static_cast<std::int64_t>(embedding.size()));
        if (!(squares > 0.01f)) return;
        speaker.updateMainEmbedding(duration, embedding, platform::identifiers::newUUIDString(), historyWeight);
        return;
    }
    speaker.duration += duration;
    speaker.updatedAt = SpeakerClock::now();
}

SpeakerManager::Match SpeakerManager::findSpeaker(const std::vector<float>& embedding,
                                                  std::optional<float> threshold) const {
    const Match closest = findClosestSpeaker(embedding);
    if (closest.id && closest.distance <= threshold.value_or(speakerThreshold)) return closest;
    return {std::nullopt, infinity};
}

std::vector<SpeakerManager::MatchingSpeaker> SpeakerManager::findMatchingSpeakers(
    const std::vector<float>& embedding, std::optional<float> threshold) const {
    std::vector<MatchingSpeaker> matches;
    for (const auto& [id, speaker] : speakerDatabase_) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance <= threshold.value_or(speakerThreshold)) matches.push_back({id, distance});
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const MatchingSpeaker& a, const MatchingSpeaker& b) { return a.distance < b.distance; });
    return matches;
}

std::vector<std::string> SpeakerManager::findSpeakers(const Predicate& predicate) const {
    std::vector<std::string> ids;
    for (const auto& [id, speaker] : speakerDatabase_) {
        if (predicate(speaker)) ids.push_back(id);
    }
    return ids;
}

std::vector<std::string> SpeakerManager::speakerIds() const {
    return findSpeakers([](const Speaker&) { return true; });
}

std::vector<std::string> SpeakerManager::permanentSpeakerIds() const {
    return findSpeakers([](const Speaker& speaker) { return speaker.isPermanent; });
}

std::vector<Speaker> SpeakerManager::getSpeakerList() const {
    std::vector<Speaker> speakers;
    for (const auto& [id, speaker] : speakerDatabase_) speakers.push_back(speaker);
    return speakers;
}

std::optional<Speaker> SpeakerManager::getSpeaker(const std::string& id) const {
    const auto stored = speakerDatabase_.find(id);
    if (stored == speakerDatabase_.end()) return std::nullopt;
    return stored->second;
}

}  // namespace tidewater
