#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tidewater {

// One speaker's embedding in one chunk of the audio.
struct ChunkEmbedding {
    std::string speakerId;
    std::int64_t chunkIndex;
    std::int64_t speakerIndex;
    double startTimeSeconds;
    double endTimeSeconds;
    std::vector<float> embedding256;
    std::vector<double> rho128;

    nlohmann::ordered_json toJSON() const {
        nlohmann::ordered_json json;
        json["speakerId"] = speakerId;
        json["chunkIndex"] = chunkIndex;
        json["speakerIndex"] = speakerIndex;
        json["startTimeSeconds"] = startTimeSeconds;
        json["endTimeSeconds"] = endTimeSeconds;
        json["embedding256"] = embedding256;
        json["rho128"] = rho128;
        return json;
    }
    // Throws nlohmann's error for a missing or mistyped key.
    static ChunkEmbedding fromJSON(const nlohmann::json& json) {
        return ChunkEmbedding{json.at("speakerId").get<std::string>(),      json.at("chunkIndex").get<std::int64_t>(),
                              json.at("speakerIndex").get<std::int64_t>(),  json.at("startTimeSeconds").get<double>(),
                              json.at("endTimeSeconds").get<double>(),      json.at("embedding256").get<std::vector<float>>(),
                              json.at("rho128").get<std::vector<double>>()};
    }
};

}  // namespace tidewater
