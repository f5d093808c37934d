#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QuillaryCore/Models/LibraryCollectionItem.hpp"

namespace quillary {

// A folder of the library browser: links to shows and episodes in the order
// they were added. Deleting it deletes only the links.
struct LibraryCollection {
    // The collection's identity.
    std::string id;
    std::string name;
    // Opaque here.
    std::string createdAt;
    std::vector<LibraryCollectionItem> items;

    // {"createdAt", "id", "items", "name"}, keys sorted.
    nlohmann::json toJSON() const;
    // All four keys required; throws nlohmann::json::exception or
    // std::invalid_argument for anything else, one bad item included.
    static LibraryCollection fromJSON(const nlohmann::json& json);

    bool operator==(const LibraryCollection&) const = default;
};

}  // namespace quillary
