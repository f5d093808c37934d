#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qwen3asr {

// Rotary scaling as a model description names it; the decoders never read it.
struct RopeScaling {
    std::string type;
    std::optional<float> factor;
    std::optional<std::int64_t> originalMaxPositionEmbeddings;  // JSON: "original_max_position_embeddings"

    bool operator==(const RopeScaling&) const = default;

    nlohmann::ordered_json toJSON() const;
    static RopeScaling fromJSON(const nlohmann::json& json);
};

}  // namespace qwen3asr
