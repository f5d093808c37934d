#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/Show.hpp"

// The records of the trash and their stored JSON forms.
namespace quillary {

class TrashError : public platform::Error {
public:
    enum class Kind { decodingFailed, encodingFailed, folderNotCreated, refusedPath };

    TrashError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind() const { return kind_; }
    // The case with its text: decodingFailed("A trashed show is no object").
    std::string logDescription() const override;

private:
    Kind kind_;
};

// One entry of "Recently deleted".
struct TrashItem {
    enum class Kind { transcript, show };

    std::string id;        // upper-case UUID text
    Kind kind = Kind::transcript;
    std::string guid;      // the episode's guid, or the show's slug
    std::string showSlug;
    std::string title;     // the episode's title, or the show's display name
    std::string deletedAt;
    std::int64_t fileCount = 0;

    bool operator==(const TrashItem&) const = default;
};

std::string_view rawValue(TrashItem::Kind kind);
// "show" is a show; any other text a transcript.
TrashItem::Kind trashItemKindFromStored(std::string_view text);

// A file moved into an item folder: where it was, and its name there.
struct TrashFile {
    std::string original;
    std::string stored;
    bool operator==(const TrashFile&) const = default;
};

struct TrashTranscriptPayload {
    std::optional<std::string> transcriptPath;
    std::string priorStatus;
    std::string plainText;
    bool operator==(const TrashTranscriptPayload&) const = default;
};

struct TrashShowPayload {
    Show show;
    std::vector<Episode> episodes;
    std::map<std::string, std::string> plainTextByGuid;
    bool operator==(const TrashShowPayload&) const = default;
};

// A trash_items row read back for restore and delete; JSON texts undecoded.
struct TrashRow {
    TrashItem::Kind kind = TrashItem::Kind::transcript;
    std::string guid;
    std::string showSlug;
    std::string title;
    std::string payloadJSON;
    std::string filesJSON;
    std::string deletedAt;
};

// Compact JSON. Decoding throws TrashError (decodingFailed); encoding
// TrashError (encodingFailed).
namespace TrashJSON {
std::string encode(const std::vector<TrashFile>& files);
std::vector<TrashFile> decodeFiles(const std::string& text);
std::string encode(const TrashTranscriptPayload& payload);
TrashTranscriptPayload decodeTranscriptPayload(const std::string& text);
std::string encode(const TrashShowPayload& payload);
TrashShowPayload decodeShowPayload(const std::string& text);
}  // namespace TrashJSON

}  // namespace quillary
