// The full-text index of transcripts (transcripts_fts).
#include <fmt/format.h>

#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/State/SearchIndexRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::Value;

// Column 3 is `content`; 12 tokens at most.
constexpr const char* kSearchSQL =
    "SELECT guid, show_slug, title, snippet(transcripts_fts, 3, ?, ?, ?, 12) AS snippet "
    "FROM transcripts_fts WHERE transcripts_fts MATCH ? ORDER BY rank LIMIT ?";

// A NUL ends the match text early inside the engine (an unterminated
// phrase), and no other control character is anything one searches for.
std::string searchWord(std::string_view piece) {
    std::u32string kept;
    for (char32_t scalar : platform::unicode::scalars(piece)) {
        if (scalar != U'"' && !platform::unicode::isControlScalar(scalar)) kept.push_back(scalar);
    }
    return platform::unicode::utf8(kept);
}

}  // namespace

void SearchIndexRepository::indexTranscript(const std::string& guid, const std::string& showSlug,
                                            const std::string& title, const std::string& content) {
    queue().write([&](Connection& db) {
        db.execute("DELETE FROM transcripts_fts WHERE guid = ?", {Value(guid)});
        db.execute("INSERT INTO transcripts_fts (guid, show_slug, title, content) VALUES (?, ?, ?, ?)",
                   {Value(guid), Value(showSlug), Value(title), Value(content)});
    });
}

void SearchIndexRepository::removeTranscriptFromIndex(const std::string& guid) {
    queue().write([&](Connection& db) { db.execute("DELETE FROM transcripts_fts WHERE guid = ?", {Value(guid)}); });
}

void SearchIndexRepository::removeTranscriptsFromIndex(const std::string& showSlug) {
    queue().write(
        [&](Connection& db) { db.execute("DELETE FROM transcripts_fts WHERE show_slug = ?", {Value(showSlug)}); });
}

std::optional<std::string> SearchIndexRepository::makeFTSMatchExpression(std::string_view text) {
    std::vector<std::string> phrases;
    for (const std::string& piece : platform::unicode::splitAtWhitespace(text)) {
        const std::string word = searchWord(piece);
        if (!word.empty()) phrases.push_back(fmt::format("\"{}\"", word));
    }
    if (phrases.empty()) return std::nullopt;
    phrases.back() += '*';
    return fmt::format("{}", fmt::join(phrases, " "));
}

std::vector<TranscriptHit> SearchIndexRepository::searchTranscripts(const std::string& text, std::int64_t limit) {
    const std::optional<std::string> match = makeFTSMatchExpression(text);
    if (!match) return {};
    return queue().read([&](Connection& db) {
        std::vector<TranscriptHit> hits;
        for (const Row& row :
             db.query(kSearchSQL, {Value(std::string(ftsSnippetOpenMarker)), Value(std::string(ftsSnippetCloseMarker)),
                                   Value(std::string(ftsSnippetEllipsis)), Value(*match), Value(limit)})) {
            hits.push_back(
                {row.text("guid"), row.text("show_slug"), row.text("title"), row.optionalText("snippet").value_or("")});
        }
        return hits;
    });
}

}  // namespace quillary
