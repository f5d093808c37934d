#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TidewaterAudio/Diarizer/Clustering/RawEmbedding.hpp"

namespace tidewater {

class Speaker;

// An immutable snapshot of a speaker with a numeric id.
class SendableSpeaker {
public:
    SendableSpeaker(std::int64_t id, std::string name, float duration, std::vector<float> mainEmbedding,
                    SpeakerClock::time_point createdAt, SpeakerClock::time_point updatedAt)
        : id_(id),
          name_(std::move(name)),
          duration_(duration),
          mainEmbedding_(std::move(mainEmbedding)),
          createdAt_(createdAt),
          updatedAt_(updatedAt) {}
    // A numeric id text gives its value; any other id a non-negative hash of
    // its text that is the same in every process.
    explicit SendableSpeaker(const Speaker& speaker);

    std::int64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    float duration() const { return duration_; }
    const std::vector<float>& mainEmbedding() const { return mainEmbedding_; }
    SpeakerClock::time_point createdAt() const { return createdAt_; }
    SpeakerClock::time_point updatedAt() const { return updatedAt_; }

    // The name, or "Speaker #" and the id when the name is empty.
    std::string label() const;

    bool operator==(const SendableSpeaker& other) const { return id_ == other.id_ && name_ == other.name_; }
    struct Hash {
        std::size_t operator()(const SendableSpeaker& speaker) const { return std::hash<std::int64_t>{}(speaker.id()); }
    };

    // FNV-1a over the UTF-8 bytes, made non-negative.
    static std::int64_t stableHash(const std::string& text);

private:
    std::int64_t id_;
    std::string name_;
    float duration_;
    std::vector<float> mainEmbedding_;
    SpeakerClock::time_point createdAt_;
    SpeakerClock::time_point updatedAt_;
};

}  // namespace tidewater
