#include <algorithm>
#include <limits>

#include "TidewaterAudio/Diarizer/Clustering/SpeakerManager.hpp"
#include "TidewaterAudio/Diarizer/Clustering/SpeakerUtilities.hpp"

namespace tidewater {
namespace {

constexpr std::int64_t largestNumber = std::numeric_limits<std::int64_t>::max();

std::int64_t numberAfter(std::int64_t value) { return value == largestNumber ? value : value + 1; }

}  // namespace

void SpeakerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                             bool preserveIfPermanent) {
    if (mode == SpeakerInitializationMode::reset) reset(preserveIfPermanent);
    std::int64_t top = 0;
    for (const Speaker& speaker : speakers) {
        const std::string& id = speaker.id();
        if (speaker.currentEmbedding.size() != embeddingSize) {
            logger_.warning("Skipping speaker " + id + " - invalid embedding size: " +
                            std::to_string(speaker.currentEmbedding.size()));
            continue;
        }
        const auto existing = speakerDatabase_.find(id);
        if (existing == speakerDatabase_.end()) {
            speakerDatabase_.emplace(id, speaker);
        } else if (mode == SpeakerInitializationMode::skip) {
            logger_.warning("Speaker " + id + " is already initialized. Skipping new speaker.");
            continue;
        } else if (existing->second.isPermanent && preserveIfPermanent) {
            logger_.warning(mode == SpeakerInitializationMode::merge
                                ? "Failed to merge Speaker " + id + " into Speaker " + existing->second.id() +
                                      " because the existing speaker is permanent. Skipping"
                                : "Failed to overwrite Speaker " + id + " because it is permanent. Skipping");
            continue;
        } else if (mode == SpeakerInitializationMode::merge) {
            logger_.warning("Speaker " + id + " is already initialized. Merging with old speaker.");
            existing->second.mergeWith(speaker, speaker.name);
        } else {
            logger_.warning("Speaker " + id + " is already initialized. Overwriting old speaker.");
            existing->second = speaker;
        }
        if (const auto number = Speaker::numericId(id)) top = std::max(top, *number);
        logger_.info("Initialized known speaker: " + id + " with " + std::to_string(speaker.rawEmbeddings.size()) +
                     " raw embeddings");
    }
    highestSpeakerId_ = top;
    nextSpeakerId_ = numberAfter(top);
    // Records already held may carry higher numbers than the listed ones.
    raiseCountersAboveStoredIds(0);
    logger_.info("Initialized with " + std::to_string(speakerDatabase_.size()) +
                 " known speakers, next ID will be: " + std::to_string(nextSpeakerId_));
}

void SpeakerManager::reset(bool keepIfPermanent) {
    if (keepIfPermanent) {
        std::erase_if(speakerDatabase_, [](const auto& entry) { return !entry.second.isPermanent; });
    } else {
        speakerDatabase_.clear();
    }
    highestSpeakerId_ = 0;
    nextSpeakerId_ = 1;
    raiseCountersAboveStoredIds(0);
    logger_.info("Speaker database reset");
}

void SpeakerManager::raiseCountersAboveStoredIds(std::int64_t floor) {
    std::int64_t highest = floor;
    for (const auto& [id, speaker] : speakerDatabase_) {
        if (const auto number = Speaker::numericId(id)) highest = std::max(highest, *number);
    }
    highestSpeakerId_ = std::max(highestSpeakerId_, highest);
    nextSpeakerId_ = std::max(nextSpeakerId_, numberAfter(highest));
}

void SpeakerManager::noteNumericId(const std::string& id) {
    const auto number = Speaker::numericId(id);
    if (!number) return;
    highestSpeakerId_ = std::max(highestSpeakerId_, *number);
    nextSpeakerId_ = std::max(nextSpeakerId_, numberAfter(*number));
}

void SpeakerManager::upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
                                   const std::vector<float>& currentEmbedding, float duration,
                                   const std::vector<RawEmbedding>& rawEmbeddings, std::int64_t updateCount,
                                   std::optional<SpeakerClock::time_point> createdAt,
                                   std::optional<SpeakerClock::time_point> updatedAt, bool isPermanent) {
    const SpeakerClock::time_point now = SpeakerClock::now();
    const auto existing = speakerDatabase_.find(id);
    if (existing != speakerDatabase_.end()) {
        Speaker& speaker = existing->second;
        speaker.currentEmbedding = currentEmbedding;
        speaker.duration = duration;
        speaker.rawEmbeddings = rawEmbeddings;
        speaker.updateCount = updateCount;
        speaker.updatedAt = updatedAt.value_or(now);
        if (name) speaker.name = *name;
        if (isPermanent) speaker.isPermanent = true;
        logger_.info("Updated existing speaker: " + id);
        return;
    }
    Speaker speaker(id, name.value_or(id), currentEmbedding, duration, createdAt.value_or(now), updatedAt.value_or(now),
                    isPermanent);
    speaker.rawEmbeddings = rawEmbeddings;
    speaker.updateCount = updateCount;
    speakerDatabase_.emplace(id, std::move(speaker));
    noteNumericId(id);
    logger_.info("Inserted new speaker: " + id);
}

void SpeakerManager::upsertSpeaker(const Speaker& speaker) {
    upsertSpeaker(speaker.id(), speaker.name, speaker.currentEmbedding, speaker.duration, speaker.rawEmbeddings,
                  speaker.updateCount, speaker.createdAt, speaker.updatedAt, speaker.isPermanent);
}

void SpeakerManager::makeSpeakerPermanent(const std::string& id) {
    const auto stored = speakerDatabase_.find(id);
    if (stored == speakerDatabase_.end()) {
        logger_.warning("Failed to mark speaker " + id + " as permanent (speaker not found).");
        return;
    }
    logger_.info("Marking speaker " + id + " as permanent.");
    stored->second.isPermanent = true;
}

void SpeakerManager::revokePermanence(const std::string& id) {
    const auto stored = speakerDatabase_.find(id);
    if (stored == speakerDatabase_.end()) {
        logger_.warning("Failed to revoke permanence from speaker " + id + " (speaker not found).");
        return;
    }
    logger_.info("Revoking permanence from speaker " + id + ".");
    stored->second.isPermanent = false;
}

void SpeakerManager::resetPermanentFlags() {
    for (auto& [id, speaker] : speakerDatabase_) speaker.isPermanent = false;
}

void SpeakerManager::mergeSpeaker(const std::string& source, const std::string& destination,
                                  const std::optional<std::string>& mergedName, bool stopIfPermanent) {
    if (source == destination) return;
    const auto from = speakerDatabase_.find(source);
    const auto into = speakerDatabase_.find(destination);
    if (from == speakerDatabase_.end() || into == speakerDatabase_.end()) return;
    if (stopIfPermanent && from->second.isPermanent) return;
    into->second.mergeWith(from->second, mergedName);
    speakerDatabase_.erase(from);
}

std::vector<SpeakerManager::MergeablePair> SpeakerManager::findMergeablePairs(std::optional<float> threshold,
                                                                               bool excludeIfBothPermanent) const {
    const float limit = threshold.value_or(speakerThreshold);
    std::vector<MergeablePair> pairs;
    for (auto a = speakerDatabase_.begin(); a != speakerDatabase_.end(); ++a) {
        for (auto b = std::next(a); b != speakerDatabase_.end(); ++b) {
            const Speaker& first = a->second;
            const Speaker& second = b->second;
            if (excludeIfBothPermanent && first.isPermanent && second.isPermanent) {
                logger_.info("findMergeablePairs: Skipping " + first.id() + " and " + second.id() +
                             " as both are permanent");
                continue;
            }
            if (!(SpeakerUtilities::cosineDistance(first.currentEmbedding, second.currentEmbedding) < limit)) continue;
            pairs.push_back(second.isPermanent ? MergeablePair{first.id(), second.id()}
                                               : MergeablePair{second.id(), first.id()});
        }
    }
    return pairs;
}

void SpeakerManager::removeSpeaker(const std::string& id, bool keepIfPermanent) {
    const auto stored = speakerDatabase_.find(id);
    if (stored == speakerDatabase_.end()) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker not found)");
        return;
    }
    if (keepIfPermanent && stored->second.isPermanent) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker is permanent)");
        return;
    }
    speakerDatabase_.erase(stored);
    logger_.info("Removing speaker: " + id);
}

void SpeakerManager::removeSpeakersInactive(SpeakerClock::time_point since, bool keepIfPermanent) {
    std::erase_if(speakerDatabase_, [&](const auto& entry) {
        const Speaker& speaker = entry.second;
        if (!(speaker.updatedAt < since) || (keepIfPermanent && speaker.isPermanent)) return false;
        logger_.info("Removing speaker " + speaker.id() + " due to inactivity");
        return true;
    });
}

void SpeakerManager::removeSpeakersInactive(double seconds, bool keepIfPermanent) {
    const auto interval = std::chrono::duration_cast<SpeakerClock::duration>(std::chrono::duration<double>(seconds));
    removeSpeakersInactive(SpeakerClock::now() - interval, keepIfPermanent);
}

void SpeakerManager::removeSpeakers(const Predicate& predicate, bool keepIfPermanent) {
    std::erase_if(speakerDatabase_, [&](const auto& entry) {
        const Speaker& speaker = entry.second;
        if (!predicate(speaker) || (keepIfPermanent && speaker.isPermanent)) return false;
        logger_.info("Removing speaker " + speaker.id() + " based on predicate");
        return true;
    });
}

}  // namespace tidewater
