#include "QuillaryCore/State/LibraryCollectionsStore.hpp"

#include <optional>
#include <string>

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/State/FileBackup.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

// Throws nlohmann::json::exception or std::invalid_argument.
std::vector<LibraryCollection> decode(const std::string& text) {
    const nlohmann::json document = nlohmann::json::parse(text);
    const nlohmann::json& list = document.at("collections");
    if (!list.is_array()) throw std::invalid_argument("\"collections\" is not a list");
    std::vector<LibraryCollection> collections;
    for (const nlohmann::json& collection : list) collections.push_back(LibraryCollection::fromJSON(collection));
    return collections;
}

bool decodes(const std::string& text) {
    try {
        decode(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// None when the file is missing or cannot be read: then there is nothing a
// backup could keep.
std::optional<std::string> storedText(const fs::path& url) {
    try {
        return platform::files::readFile(url);
    } catch (const platform::files::FileError&) {
        return std::nullopt;
    }
}

void backUpUndecodableFile(const fs::path& url) {
    const std::optional<std::string> stored = storedText(url);
    if (!stored || decodes(*stored)) return;
    fs::path backup = FileBackup::copyAside(url, "unreadable");
    Log::warn("Library", "Library collections: replacing a file that could not be read — backed it up first",
              {{"backup", backup.filename().string()}});
}

}  // namespace

std::vector<LibraryCollection> LibraryCollectionsStore::load(const fs::path& url) {
    const std::optional<std::string> text = storedText(url);
    if (!text) return {};
    try {
        return decode(*text);
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<LibraryCollection> LibraryCollectionsStore::load() { return load(Paths::libraryCollectionsURL()); }

void LibraryCollectionsStore::save(const std::vector<LibraryCollection>& collections, const fs::path& url) {
    platform::files::createFolders(url.parent_path());
    nlohmann::json list = nlohmann::json::array();
    for (const LibraryCollection& collection : collections) list.push_back(collection.toJSON());
    const std::string text = nlohmann::json{{"collections", std::move(list)}}.dump(2);
    backUpUndecodableFile(url);
    platform::files::writeFileAtomically(url, text);
}

void LibraryCollectionsStore::save(const std::vector<LibraryCollection>& collections) {
    save(collections, Paths::libraryCollectionsURL());
}

}  // namespace quillary
