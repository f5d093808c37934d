#include "Susurrant/Core/WordTiming.hpp"

#include "Susurrant/Utilities/JSONReading.hpp"

namespace susurrant {

using namespace jsonreading;

void to_json(nlohmann::json& json, const WordTiming& word) {
    json = {{"word", word.word}, {"tokens", word.tokens}, {"start", word.start}, {"end", word.end},
            {"probability", word.probability}};
}

void from_json(const nlohmann::json& json, WordTiming& word) {
    WordTiming decoded;
    decoded.word = read<std::string>(json, "word");
    decoded.tokens = read<std::vector<std::int64_t>>(json, "tokens");
    decoded.start = read<float>(json, "start");
    decoded.end = read<float>(json, "end");
    decoded.probability = read<float>(json, "probability");
    word = std::move(decoded);
}

std::size_t hashFloat(float value) { return std::hash<float>{}(value == 0.0f ? 0.0f : value); }

void combineHash(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace susurrant

std::size_t std::hash<susurrant::WordTiming>::operator()(const susurrant::WordTiming& word) const {
    std::size_t seed = std::hash<std::string>{}(word.word);
    for (auto token : word.tokens) susurrant::combineHash(seed, std::hash<std::int64_t>{}(token));
    susurrant::combineHash(seed, susurrant::hashFloat(word.start));
    susurrant::combineHash(seed, susurrant::hashFloat(word.end));
    susurrant::combineHash(seed, susurrant::hashFloat(word.probability));
    return seed;
}
