#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace susurrant {

// How a multichannel file becomes mono.
class ChannelMode {
public:
    enum class Kind { specificChannel, sumChannels };

    // One channel; an index outside the file's channels means channel 0.
    static ChannelMode specificChannel(std::int64_t channel) { return ChannelMode(Kind::specificChannel, channel, {}); }
    // The listed channels added and rescaled; no list or an empty one: all.
    static ChannelMode sumChannels(std::optional<std::vector<std::int64_t>> channels = std::nullopt) {
        return ChannelMode(Kind::sumChannels, 0, std::move(channels));
    }

    Kind kind() const { return kind_; }
    std::int64_t channel() const { return channel_; }
    const std::optional<std::vector<std::int64_t>>& channels() const { return channels_; }

    // No list and an empty list differ.
    bool operator==(const ChannelMode&) const = default;

private:
    ChannelMode(Kind kind, std::int64_t channel, std::optional<std::vector<std::int64_t>> channels)
        : kind_(kind), channel_(channel), channels_(std::move(channels)) {}

    Kind kind_;
    std::int64_t channel_;
    std::optional<std::vector<std::int64_t>> channels_;
};

// {"specificChannel":{"_0":n}} or {"sumChannels":{"_0":[…]}} / {"sumChannels":{}}.
void to_json(nlohmann::json& json, const ChannelMode& mode);
// Throws JSONDecodingError.
ChannelMode decodeChannelMode(const nlohmann::json& json);

struct AudioInputConfig {
    ChannelMode channelMode = ChannelMode::sumChannels();
};

}  // namespace susurrant

template <>
struct std::hash<susurrant::ChannelMode> {
    std::size_t operator()(const susurrant::ChannelMode& mode) const;
};
