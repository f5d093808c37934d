#include "TidewaterAudio/Diarizer/Clustering/RawEmbedding.hpp"

#include "TidewaterAudio/Diarizer/Utils/VDSPOperations.hpp"

namespace tidewater {

RawEmbedding::RawEmbedding(std::string segmentId, const std::vector<float>& embedding,
                           SpeakerClock::time_point timestamp)
    : segmentId_(std::move(segmentId)), embedding_(VDSPOperations::l2Normalize(embedding)), timestamp_(timestamp) {}

nlohmann::ordered_json RawEmbedding::toJSON() const {
    nlohmann::ordered_json json;
    json["segmentId"] = segmentId_;
    json["embedding"] = embedding_;
    json["timestamp"] = secondsSince1970(timestamp_);
    return json;
}

RawEmbedding RawEmbedding::fromJSON(const nlohmann::json& json) {
    return RawEmbedding(Stored{}, json.at("segmentId").get<std::string>(),
                        json.at("embedding").get<std::vector<float>>(),
                        timeFromSecondsSince1970(json.at("timestamp").get<double>()));
}

double secondsSince1970(SpeakerClock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

SpeakerClock::time_point timeFromSecondsSince1970(double seconds) {
    return SpeakerClock::time_point(
        std::chrono::duration_cast<SpeakerClock::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace tidewater
