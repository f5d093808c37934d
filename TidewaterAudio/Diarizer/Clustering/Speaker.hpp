#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TidewaterAudio/Diarizer/Clustering/RawEmbedding.hpp"

namespace tidewater {

class SendableSpeaker;

// One known voice of the online diarizer. Its identity is its id alone; its
// voice is `currentEmbedding`, kept L2-normalised by the operations here.
class Speaker {
public:
    static constexpr std::size_t maxRawEmbeddings = 50;

    // A missing id becomes a new UUID, a missing name the id; one clock
    // reading fills whichever date is missing.
    Speaker(std::optional<std::string> id, std::optional<std::string> name, const std::vector<float>& currentEmbedding,
            float duration, std::optional<SpeakerClock::time_point> createdAt = std::nullopt,
            std::optional<SpeakerClock::time_point> updatedAt = std::nullopt, bool isPermanent = false);

    const std::string& id() const { return id_; }

    // Appends the segment to the history, then blends the history mean with
    // it (`alpha` is the mean's weight). Embeddings of magnitude 0.1 or less
    // change nothing.
    void updateMainEmbedding(float duration, const std::vector<float>& embedding, const std::string& segmentId,
                             float alpha);
    // Keeps at most 50 entries, dropping the oldest.
    void addRawEmbedding(const RawEmbedding& rawEmbedding);
    std::optional<RawEmbedding> removeRawEmbedding(const std::string& segmentId);
    // The normalised mean of the history entries as long as the first one.
    void recalculateMainEmbedding();
    // Absorbs the other speaker's history (the 50 newest when more),
    // duration and update count; `keepName` renames this record.
    void mergeWith(const Speaker& other, const std::optional<std::string>& keepName = std::nullopt);
    SendableSpeaker toSendable() const;

    bool operator==(const Speaker& other) const { return id_ == other.id_; }
    struct Hash {
        std::size_t operator()(const Speaker& speaker) const { return std::hash<std::string>{}(speaker.id()); }
    };

    // Keys in field order; dates as seconds since 1970. Reading takes every
    // value as stored and throws nlohmann's error for a missing key.
    nlohmann::ordered_json toJSON() const;
    static Speaker fromJSON(const nlohmann::json& json);

    // The value of an id of an optional sign and ASCII digits that fits in
    // 64 bits; nothing for any other id.
    static std::optional<std::int64_t> numericId(const std::string& id);

private:
    std::string id_;

public:
    std::string name;
    std::vector<float> currentEmbedding;
    float duration = 0.0f;
    SpeakerClock::time_point createdAt;
    SpeakerClock::time_point updatedAt;
    std::int64_t updateCount = 1;
    std::vector<RawEmbedding> rawEmbeddings;
    bool isPermanent = false;
};

}  // namespace tidewater
