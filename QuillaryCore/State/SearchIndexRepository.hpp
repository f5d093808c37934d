#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/State/LibraryDatabase.hpp"
#include "QuillaryCore/State/StateStoreRecords.hpp"

namespace quillary {

// The full-text index of transcripts, table `transcripts_fts`.
class SearchIndexRepository {
public:
    // Markers the full-text search puts around matched words and at cuts.
    static constexpr std::string_view ftsSnippetOpenMarker = "\xE2\x81\xA0[[";   // U+2060 [[
    static constexpr std::string_view ftsSnippetCloseMarker = "]]\xE2\x81\xA0";  // ]] U+2060
    static constexpr std::string_view ftsSnippetEllipsis = "\xE2\x80\xA6";       // U+2026

    explicit SearchIndexRepository(LibraryDatabase database) : database_(std::move(database)) {}

    // Replaces the episode's entry.
    void indexTranscript(const std::string& guid, const std::string& showSlug, const std::string& title,
                         const std::string& content);
    void removeTranscriptFromIndex(const std::string& guid);
    void removeTranscriptsFromIndex(const std::string& showSlug);
    // Best first; blank text gives no hits without touching the database.
    std::vector<TranscriptHit> searchTranscripts(const std::string& text, std::int64_t limit);
    // Every typed word becomes a quoted phrase (its own quotes removed), the
    // last one a prefix; so typed text never yields an FTS5 operator. None
    // for text without words.
    static std::optional<std::string> makeFTSMatchExpression(std::string_view text);

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }

    LibraryDatabase database_;
};

}  // namespace quillary
