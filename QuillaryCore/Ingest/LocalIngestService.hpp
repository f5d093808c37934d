#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Ingest/IngestResult.hpp"

namespace quillary {

class StateStore;

// Takes local files and single links in as pending episodes of one-off
// pseudo-shows, and holds the helpers other intake paths share. A pseudo-show
// is a disabled, one-off entry of watchlist.yaml that only groups episodes;
// it is written before any episode, so a refused save leaves the library
// untouched. Plain value around a store; every call blocks on disk and
// database work, so run it off the interface thread.
class LocalIngestService {
public:
    static constexpr std::string_view localFilesBucketSlug = "local-files";
    static constexpr std::string_view localFilesBucketTitle = "Local files";

    // Without a watchlist file, pseudo-shows are not written; episodes are.
    LocalIngestService(StateStore& store, std::optional<std::filesystem::path> watchlistURL);

    // Media files into "local-files", in input order; other files are
    // skipped, and a file whose database write fails is logged and skipped.
    // Throws the watchlist save's error before any episode is written.
    std::vector<IngestResult> import(const std::vector<std::filesystem::path>& fileURLs);
    // A folder's media files (at any depth) into a pseudo-show named after
    // the folder; anything else as one file into "local-files".
    std::vector<IngestResult> importFolder(const std::filesystem::path& url);
    // One web link as an episode of the given pseudo-show, which is created
    // when missing. Throws the watchlist's or the database's error.
    IngestResult importURL(const std::string& title, const std::string& webpageURL, const std::string& showSlug,
                           const std::string& showTitle, const std::string& artworkURL,
                           const std::optional<std::string>& author, const std::string& source);

    // The slugified first sub-folder of a file below the root; "local-files"
    // for a file directly in the root or outside it.
    static std::string slugForWatch(const std::filesystem::path& fileURL, const std::filesystem::path& root);
    // "local-files" for a blank name.
    static std::string slugForFolderName(std::string_view name);

    // True when the guid was made by a local intake ("local:", case-sensitive).
    static bool isOneOffGuid(std::string_view guid);
    // 64-bit FNV-1a of the text's bytes as 16 lower-case hex digits.
    static std::string fnv1aHex(std::string_view text);

private:
    void ensureLocalShow(const std::string& slug, const std::string& title, const std::string& artworkURL,
                         const std::optional<std::string>& author, const std::string& source);
    std::vector<IngestResult> takeIn(const std::vector<std::filesystem::path>& files, const std::string& showSlug);
    IngestResult registerFile(const std::filesystem::path& file, const std::string& showSlug);

    StateStore& store_;
    std::optional<std::filesystem::path> watchlistURL_;
};

}  // namespace quillary
