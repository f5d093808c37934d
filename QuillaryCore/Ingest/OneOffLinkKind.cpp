#include "QuillaryCore/Ingest/OneOffLinkKind.hpp"

#include <array>
#include <utility>

namespace quillary {

namespace {

constexpr std::array<std::pair<OneOffLinkKind, std::string_view>, 5> rawValues{{
    {OneOffLinkKind::youtube, "youtube"},
    {OneOffLinkKind::instagram, "instagram"},
    {OneOffLinkKind::podcast, "podcast"},
    {OneOffLinkKind::spotify, "spotify"},
    {OneOffLinkKind::generic, "generic"},
}};

}  // namespace

std::string rawValue(OneOffLinkKind kind) {
    for (const auto& [candidate, text] : rawValues) {
        if (candidate == kind) return std::string(text);
    }
    return "generic";
}

std::optional<OneOffLinkKind> oneOffLinkKind(std::string_view rawValue) {
    for (const auto& [kind, text] : rawValues) {
        if (text == rawValue) return kind;
    }
    return std::nullopt;
}

bool offersSubscribe(OneOffLinkKind kind) {
    return kind == OneOffLinkKind::youtube || kind == OneOffLinkKind::instagram || kind == OneOffLinkKind::podcast;
}

}  // namespace quillary
