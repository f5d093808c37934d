#include "Susurrant/Core/Audio/AudioInputConfig.hpp"

#include "Susurrant/Core/WordTiming.hpp"
#include "Susurrant/Utilities/JSONReading.hpp"

namespace susurrant {

using namespace jsonreading;

void to_json(nlohmann::json& json, const ChannelMode& mode) {
    if (mode.kind() == ChannelMode::Kind::specificChannel) {
        json = {{"specificChannel", {{"_0", mode.channel()}}}};
        return;
    }
    nlohmann::json inner = nlohmann::json::object();
    if (mode.channels()) inner["_0"] = *mode.channels();
    json = {{"sumChannels", inner}};
}

ChannelMode decodeChannelMode(const nlohmann::json& json) {
    bool specific = json.is_object() && json.contains("specificChannel");
    bool summed = json.is_object() && json.contains("sumChannels");
    if (specific == summed) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    }
    const auto& inner = json.at(specific ? "specificChannel" : "sumChannels");
    if (!inner.is_object()) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "A channel mode's payload must be an object.");
    }
    if (specific) return ChannelMode::specificChannel(read<std::int64_t>(inner, "_0"));
    return ChannelMode::sumChannels(readOptional<std::vector<std::int64_t>>(inner, "_0"));
}

}  // namespace susurrant

std::size_t std::hash<susurrant::ChannelMode>::operator()(const susurrant::ChannelMode& mode) const {
    using Kind = susurrant::ChannelMode::Kind;
    std::size_t seed = std::hash<int>{}(mode.kind() == Kind::specificChannel ? 0 : 1);
    if (mode.kind() == Kind::specificChannel) {
        susurrant::combineHash(seed, std::hash<std::int64_t>{}(mode.channel()));
        return seed;
    }
    susurrant::combineHash(seed, mode.channels().has_value());
    if (mode.channels()) {
        susurrant::combineHash(seed, mode.channels()->size());
        for (auto channel : *mode.channels()) susurrant::combineHash(seed, std::hash<std::int64_t>{}(channel));
    }
    return seed;
}
