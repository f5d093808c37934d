#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillary {

// One link of a library collection to a show or an episode; adding it copies
// nothing.
struct LibraryCollectionItem {
    enum class Kind { show, episode };

    Kind kind = Kind::show;
    // The show's slug or the episode's guid.
    std::string ref;
    // When the link was added; opaque here.
    std::string addedAt;

    // "show:<slug>" or "episode:<guid>": items of one id point to the same
    // thing whatever their addedAt. Built and compared, never split.
    std::string id() const;

    // {"addedAt", "kind", "ref"}, keys sorted.
    nlohmann::json toJSON() const;
    // All three keys required as texts, the kind "show" or "episode"; throws
    // nlohmann::json::exception or std::invalid_argument otherwise.
    static LibraryCollectionItem fromJSON(const nlohmann::json& json);

    bool operator==(const LibraryCollectionItem&) const = default;
};

// "show", "episode".
std::string_view rawValue(LibraryCollectionItem::Kind kind);
// None for any other text.
std::optional<LibraryCollectionItem::Kind> libraryCollectionItemKindFromRawValue(std::string_view text);

}  // namespace quillary
