#include "QuillaryCore/Models/LibraryCollectionItem.hpp"

#include <stdexcept>

namespace quillary {

std::string_view rawValue(LibraryCollectionItem::Kind kind) {
    return kind == LibraryCollectionItem::Kind::episode ? "episode" : "show";
}

std::optional<LibraryCollectionItem::Kind> libraryCollectionItemKindFromRawValue(std::string_view text) {
    if (text == "show") return LibraryCollectionItem::Kind::show;
    if (text == "episode") return LibraryCollectionItem::Kind::episode;
    return std::nullopt;
}

std::string LibraryCollectionItem::id() const { return std::string(rawValue(kind)) + ":" + ref; }

nlohmann::json LibraryCollectionItem::toJSON() const {
    return nlohmann::json{{"addedAt", addedAt}, {"kind", std::string(rawValue(kind))}, {"ref", ref}};
}

LibraryCollectionItem LibraryCollectionItem::fromJSON(const nlohmann::json& json) {
    const std::string kindText = json.at("kind").get<std::string>();
    std::optional<Kind> kind = libraryCollectionItemKindFromRawValue(kindText);
    if (!kind) throw std::invalid_argument("\"" + kindText + "\" is not a kind of collection item");
    return LibraryCollectionItem{*kind, json.at("ref").get<std::string>(), json.at("addedAt").get<std::string>()};
}

}  // namespace quillary
