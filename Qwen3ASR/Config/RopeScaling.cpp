#include "Qwen3ASR/Config/RopeScaling.hpp"

#include "Qwen3ASR/Config/JSONFields.hpp"

namespace qwen3asr {

nlohmann::ordered_json RopeScaling::toJSON() const {
    nlohmann::ordered_json json = {{"type", type}};
    if (factor) json["factor"] = *factor;
    if (originalMaxPositionEmbeddings) json["original_max_position_embeddings"] = *originalMaxPositionEmbeddings;
    return json;
}

RopeScaling RopeScaling::fromJSON(const nlohmann::json& json) {
    RopeScaling scaling;
    scaling.type = JSONFields::text(json, "type");
    scaling.factor = JSONFields::optionalNumber(json, "factor");
    scaling.originalMaxPositionEmbeddings = JSONFields::optionalInteger(json, "original_max_position_embeddings");
    return scaling;
}

}  // namespace qwen3asr
