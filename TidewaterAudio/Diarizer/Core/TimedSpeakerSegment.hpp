#pragma once

#include <string>
#include <vector>

#include "Platform/Identifiers/UUID.hpp"

namespace tidewater {

// One speaker turn; every segment made gets a new random identity.
class TimedSpeakerSegment {
public:
    TimedSpeakerSegment(std::string speakerId, std::vector<float> embedding, float startTimeSeconds,
                        float endTimeSeconds, float qualityScore)
        : id_(platform::identifiers::newUUIDString()),
          speakerId(std::move(speakerId)),
          embedding(std::move(embedding)),
          startTimeSeconds(startTimeSeconds),
          endTimeSeconds(endTimeSeconds),
          qualityScore(qualityScore) {}

    const std::string& id() const { return id_; }
    float durationSeconds() const { return endTimeSeconds - startTimeSeconds; }

private:
    std::string id_;

public:
    std::string speakerId;
    std::vector<float> embedding;
    float startTimeSeconds;
    float endTimeSeconds;
    float qualityScore;
};

}  // namespace tidewater
