#include <algorithm>

#include <fmt/format.h>

#include "TidewaterAudio/Diarizer/Clustering/SpeakerManager.hpp"

namespace tidewater {

bool SpeakerManager::reassignSegment(const std::string& segmentId, const std::string& from, const std::string& to) {
    const auto source = speakerDatabase_.find(from);
    const auto target = speakerDatabase_.find(to);
    if (source == speakerDatabase_.end() || target == speakerDatabase_.end()) {
        logger_.warning("One or both speakers not found: from=" + from + ", to=" + to);
        return false;
    }
    if (from == to) return false;
    auto& history = source->second.rawEmbeddings;
    const auto found = std::find_if(history.begin(), history.end(),
                                    [&](const RawEmbedding& entry) { return entry.segmentId() == segmentId; });
    if (found == history.end()) {
        logger_.warning("Segment " + segmentId + " not found in speaker " + from);
        return false;
    }
    target->second.rawEmbeddings.push_back(*found);
    history.erase(found);
    logger_.info("Reassigned segment " + segmentId + " from " + from + " to " + to);
    return true;
}

std::vector<std::string> SpeakerManager::getCurrentSpeakerNames() const { return speakerIds(); }

SpeakerManager::GlobalSpeakerStats SpeakerManager::getGlobalSpeakerStats() const {
    if (speakerDatabase_.empty()) return {0, 0.0f, 0.0f, 0};
    const auto total = static_cast<std::int64_t>(speakerDatabase_.size());
    float totalDuration = 0.0f;
    std::int64_t updates = 0;
    std::int64_t withHistory = 0;
    for (const auto& [id, speaker] : speakerDatabase_) {
        totalDuration += speaker.duration;
        updates += speaker.updateCount;
        withHistory += speaker.rawEmbeddings.empty() ? 0 : 1;
    }
    const float ratio = (static_cast<float>(updates) / static_cast<float>(total)) / 10.0f;
    logger_.info(fmt::format("Global stats - Speakers: {}, Duration: {:.1f}s, Avg confidence: {:.2f}, With history: {}",
                             total, totalDuration, ratio, withHistory));
    return {total, totalDuration, std::min(1.0f, ratio), withHistory};
}

}  // namespace tidewater
