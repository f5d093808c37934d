#include "QuillaryCore/Models/LibraryCollection.hpp"

#include <stdexcept>

namespace quillary {

nlohmann::json LibraryCollection::toJSON() const {
    nlohmann::json itemsJSON = nlohmann::json::array();
    for (const LibraryCollectionItem& item : items) itemsJSON.push_back(item.toJSON());
    return nlohmann::json{{"createdAt", createdAt}, {"id", id}, {"items", std::move(itemsJSON)}, {"name", name}};
}

LibraryCollection LibraryCollection::fromJSON(const nlohmann::json& json) {
    LibraryCollection collection{json.at("id").get<std::string>(), json.at("name").get<std::string>(),
                                 json.at("createdAt").get<std::string>(), {}};
    const nlohmann::json& items = json.at("items");
    if (!items.is_array()) throw std::invalid_argument("\"items\" is not a list");
    for (const nlohmann::json& item : items) collection.items.push_back(LibraryCollectionItem::fromJSON(item));
    return collection;
}

}  // namespace quillary
