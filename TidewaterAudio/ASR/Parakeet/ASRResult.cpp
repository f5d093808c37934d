#include "TidewaterAudio/ASR/Parakeet/ASRResult.hpp"

namespace tidewater {

nlohmann::ordered_json TokenTiming::toJSON() const {
    nlohmann::ordered_json json;
    json["token"] = token;
    json["tokenId"] = tokenId;
    json["startTime"] = startTime;
    json["endTime"] = endTime;
    json["confidence"] = confidence;
    return json;
}

TokenTiming TokenTiming::fromJSON(const nlohmann::json& json) {
    return TokenTiming{json.at("token").get<std::string>(), json.at("tokenId").get<std::int64_t>(),
                       json.at("startTime").get<double>(), json.at("endTime").get<double>(),
                       json.at("confidence").get<float>()};
}

nlohmann::ordered_json WordTiming::toJSON() const {
    nlohmann::ordered_json json;
    json["word"] = word;
    json["startTime"] = startTime;
    json["endTime"] = endTime;
    return json;
}

WordTiming WordTiming::fromJSON(const nlohmann::json& json) {
    return WordTiming{json.at("word").get<std::string>(), json.at("startTime").get<double>(),
                      json.at("endTime").get<double>()};
}

ASRResult ASRResult::withRescoring(std::string newText, std::optional<std::vector<std::string>> detected,
                                   std::optional<std::vector<std::string>> applied) const {
    ASRResult result = *this;
    result.text = std::move(newText);
    result.ctcDetectedTerms = std::move(detected);
    result.ctcAppliedTerms = std::move(applied);
    return result;
}

nlohmann::ordered_json ASRResult::toJSON() const {
    nlohmann::ordered_json json;
    json["text"] = text;
    json["confidence"] = confidence;
    json["duration"] = duration;
    json["processingTime"] = processingTime;
    if (tokenTimings) {
        json["tokenTimings"] = nlohmann::ordered_json::array();
        for (const auto& timing : *tokenTimings) json["tokenTimings"].push_back(timing.toJSON());
    }
    if (performanceMetrics) json["performanceMetrics"] = performanceMetrics->toJSON();
    if (ctcDetectedTerms) json["ctcDetectedTerms"] = *ctcDetectedTerms;
    if (ctcAppliedTerms) json["ctcAppliedTerms"] = *ctcAppliedTerms;
    return json;
}

ASRResult ASRResult::fromJSON(const nlohmann::json& json) {
    ASRResult result;
    result.text = json.at("text").get<std::string>();
    result.confidence = json.at("confidence").get<float>();
    result.duration = json.at("duration").get<double>();
    result.processingTime = json.at("processingTime").get<double>();
    if (json.contains("tokenTimings")) {
        std::vector<TokenTiming> timings;
        for (const auto& entry : json.at("tokenTimings")) timings.push_back(TokenTiming::fromJSON(entry));
        result.tokenTimings = std::move(timings);
    }
    if (json.contains("performanceMetrics"))
        result.performanceMetrics = ASRPerformanceMetrics::fromJSON(json.at("performanceMetrics"));
    if (json.contains("ctcDetectedTerms"))
        result.ctcDetectedTerms = json.at("ctcDetectedTerms").get<std::vector<std::string>>();
    if (json.contains("ctcAppliedTerms"))
        result.ctcAppliedTerms = json.at("ctcAppliedTerms").get<std::vector<std::string>>();
    return result;
}

}  // namespace tidewater
