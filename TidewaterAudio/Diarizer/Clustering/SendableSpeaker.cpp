#include "TidewaterAudio/Diarizer/Clustering/SendableSpeaker.hpp"

#include <limits>

#include "TidewaterAudio/Diarizer/Clustering/Speaker.hpp"

namespace tidewater {

SendableSpeaker::SendableSpeaker(const Speaker& speaker)
    : id_(Speaker::numericId(speaker.id()).value_or(stableHash(speaker.id()))),
      name_(speaker.name),
      duration_(speaker.duration),
      mainEmbedding_(speaker.currentEmbedding),
      createdAt_(speaker.createdAt),
      updatedAt_(speaker.updatedAt) {}

std::string SendableSpeaker::label() const { return name_.empty() ? "Speaker #" + std::to_string(id_) : name_; }

std::int64_t SendableSpeaker::stableHash(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    const auto value = static_cast<std::int64_t>(hash);
    if (value == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::max();
    return value < 0 ? -value : value;
}

}  // namespace tidewater
