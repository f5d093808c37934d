#include "Susurrant/Core/TranscriptionSegment.hpp"

#include <algorithm>

#include "Susurrant/Utilities/JSONReading.hpp"

namespace susurrant {

using namespace jsonreading;

namespace {

nlohmann::json encodedLogProbs(const std::vector<std::map<std::int64_t, float>>& perToken) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : perToken) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [token, logProb] : entry) object[std::to_string(token)] = logProb;
        list.push_back(std::move(object));
    }
    return list;
}

std::vector<std::map<std::int64_t, float>> decodedLogProbs(const nlohmann::json& list) {
    if (!list.is_array()) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "The member \"tokenLogProbs\" must be an array.");
    }
    std::vector<std::map<std::int64_t, float>> perToken;
    for (const auto& object : list) {
        if (!object.is_object()) {
            throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "Each token log-probability must be an object.");
        }
        std::map<std::int64_t, float> entry;
        for (const auto& [key, value] : object.items()) {
            std::size_t used = 0;
            std::int64_t token = 0;
            try {
                token = std::stoll(key, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != key.size()) {
                throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted, "\"" + key + "\" is not a token id.");
            }
            entry[token] = as<float>(value, key);
        }
        perToken.push_back(std::move(entry));
    }
    return perToken;
}

}  // namespace

void to_json(nlohmann::json& json, const TranscriptionSegment& s) {
    json = {{"id", s.id},
            {"seek", s.seek},
            {"start", s.start},
            {"end", s.end},
            {"text", s.text},
            {"tokens", s.tokens},
            {"tokenLogProbs", encodedLogProbs(s.tokenLogProbs)},
            {"temperature", s.temperature},
            {"avgLogprob", s.avgLogprob},
            {"compressionRatio", s.compressionRatio},
            {"noSpeechProb", s.noSpeechProb}};
    if (s.words) json["words"] = *s.words;
}

void from_json(const nlohmann::json& json, TranscriptionSegment& segment) {
    TranscriptionSegment s;
    s.id = read<std::int64_t>(json, "id");
    s.seek = read<std::int64_t>(json, "seek");
    s.start = read<float>(json, "start");
    s.end = read<float>(json, "end");
    s.text = read<std::string>(json, "text");
    s.tokens = read<std::vector<std::int64_t>>(json, "tokens");
    s.tokenLogProbs = decodedLogProbs(required(json, "tokenLogProbs"));
    s.temperature = read<float>(json, "temperature");
    s.avgLogprob = read<float>(json, "avgLogprob");
    s.compressionRatio = read<float>(json, "compressionRatio");
    s.noSpeechProb = read<float>(json, "noSpeechProb");
    s.words = readOptional<std::vector<WordTiming>>(json, "words");
    segment = std::move(s);
}

bool containsSegment(const std::vector<TranscriptionSegment>& segments, const TranscriptionSegment& segment) {
    return std::any_of(segments.begin(), segments.end(),
                       [&](const TranscriptionSegment& other) { return other.start == segment.start; });
}

}  // namespace susurrant

std::size_t std::hash<susurrant::TranscriptionSegment>::operator()(const susurrant::TranscriptionSegment& s) const {
    using susurrant::combineHash;
    using susurrant::hashFloat;
    std::size_t seed = std::hash<std::int64_t>{}(s.id);
    combineHash(seed, std::hash<std::int64_t>{}(s.seek));
    combineHash(seed, hashFloat(s.start));
    combineHash(seed, hashFloat(s.end));
    combineHash(seed, std::hash<std::string>{}(s.text));
    for (auto token : s.tokens) combineHash(seed, std::hash<std::int64_t>{}(token));
    for (const auto& entry : s.tokenLogProbs) {
        for (const auto& [token, logProb] : entry) {
            combineHash(seed, std::hash<std::int64_t>{}(token));
            combineHash(seed, hashFloat(logProb));
        }
    }
    combineHash(seed, hashFloat(s.temperature));
    combineHash(seed, hashFloat(s.avgLogprob));
    combineHash(seed, hashFloat(s.compressionRatio));
    combineHash(seed, hashFloat(s.noSpeechProb));
    combineHash(seed, s.words.has_value());
    if (s.words) {
        for (const auto& word : *s.words) combineHash(seed, std::hash<susurrant::WordTiming>{}(word));
    }
    return seed;
}
