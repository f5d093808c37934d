#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tidewater {

using SpeakerClock = std::chrono::system_clock;

// One segment's voice vector in a speaker's history; fixed once made.
class RawEmbedding {
public:
    // Stores the embedding L2-normalised.
    RawEmbedding(std::string segmentId, const std::vector<float>& embedding, SpeakerClock::time_point timestamp);

    const std::string& segmentId() const { return segmentId_; }
    const std::vector<float>& embedding() const { return embedding_; }
    SpeakerClock::time_point timestamp() const { return timestamp_; }

    // Dates as seconds since 1970. Reading takes the values as stored and
    // throws nlohmann's error for a missing or mistyped key.
    nlohmann::ordered_json toJSON() const;
    static RawEmbedding fromJSON(const nlohmann::json& json);

private:
    struct Stored {};
    RawEmbedding(Stored, std::string segmentId, std::vector<float> embedding, SpeakerClock::time_point timestamp)
        : segmentId_(std::move(segmentId)), embedding_(std::move(embedding)), timestamp_(timestamp) {}

    std::string segmentId_;
    std::vector<float> embedding_;
    SpeakerClock::time_point timestamp_;
};

// Seconds since 1970, the stored form of the speaker records' dates.
double secondsSince1970(SpeakerClock::time_point time);
SpeakerClock::time_point timeFromSecondsSince1970(double seconds);

}  // namespace tidewater
