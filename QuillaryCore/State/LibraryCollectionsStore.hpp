#pragma once

#include <filesystem>
#include <vector>

#include "QuillaryCore/Models/LibraryCollection.hpp"

namespace quillary {

// library_collections.json in the data folder: one object whose
// "collections" member lists every collection, written pretty-printed with
// sorted keys. Stateless; the library browser keeps the list and saves it
// whole after every change, so the last save wins.
class LibraryCollectionsStore {
public:
    LibraryCollectionsStore() = delete;

    // Never fails: a missing, unreadable or undecodable file (one bad item
    // is enough) gives an empty list, and nothing is written.
    static std::vector<LibraryCollection> load(const std::filesystem::path& url);
    static std::vector<LibraryCollection> load();

    // Creates the folder and replaces the file in one step. A file there
    // that does not decode is first copied aside as
    // "library_collections.unreadable-<Unix seconds>.bak", so a failed load
    // followed by a save loses nothing. Throws platform::files::FileError
    // (the backup's included: then nothing is written), or
    // nlohmann::json::exception for a text that is not UTF-8.
    static void save(const std::vector<LibraryCollection>& collections, const std::filesystem::path& url);
    static void save(const std::vector<LibraryCollection>& collections);
};

}  // namespace quillary
