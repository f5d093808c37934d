#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace susurrant {

// One decoded word with its span in seconds.
struct WordTiming {
    std::string word;
    std::vector<std::int64_t> tokens;
    float start = 0;
    float end = 0;
    float probability = 0;

    float duration() const { return end - start; }
    bool operator==(const WordTiming&) const = default;
};

void to_json(nlohmann::json& json, const WordTiming& word);
void from_json(const nlohmann::json& json, WordTiming& word);

// A float's hash that agrees with IEEE equality for the two zeros.
std::size_t hashFloat(float value);
void combineHash(std::size_t& seed, std::size_t value);

}  // namespace susurrant

template <>
struct std::hash<susurrant::WordTiming> {
    std::size_t operator()(const susurrant::WordTiming& word) const;
};
