#include "QuillaryCore/Pipeline/LibrarySearch.hpp"

#include <algorithm>
#include <exception>
#include <optional>

#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Normalization.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"

namespace quillary {
namespace {

std::vector<std::string> queryWords(std::string_view query) {
    std::vector<std::string> words = platform::unicode::splitAtBlanks(query);
    std::erase_if(words, [](const std::string& word) { return word.empty(); });
    return words;
}

// Lower-cased and composed, so that a byte search finds canonically
// equivalent spellings alike.
std::string comparable(std::string_view text) {
    return platform::unicode::nfc(platform::unicode::lowercased(text));
}

std::optional<std::string> readText(const std::optional<std::filesystem::path>& file) {
    if (!file) return std::nullopt;
    try {
        std::string text = platform::files::readFile(*file);
        if (!platform::unicode::isValidUTF8(text)) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<SearchResult> LibrarySearch::search(std::string_view query,
                                                const std::vector<IndexedEpisode>& episodes) const {
    std::vector<SearchResult> results;
    if (queryWords(query).empty()) return results;
    for (const IndexedEpisode& indexed : episodes) {
        const std::optional<std::string> text = readText(indexed.transcriptURL);
        const std::string body = text ? stripFrontmatter(*text) : std::string();
        const double value = score(query, indexed.episode.title, body, indexed.episode.showSlug);
        if (value > 0) results.push_back({indexed, value});
    }
    std::stable_sort(results.begin(), results.end(),
                     [](const SearchResult& a, const SearchResult& b) { return a.score > b.score; });
    return results;
}

double LibrarySearch::score(std::string_view query, std::string_view title, std::string_view body,
                            std::string_view show) {
    const std::vector<std::string> words = queryWords(query);
    if (words.empty()) return 0;
    const std::string titleText = comparable(title);
    const std::string bodyText = comparable(body);
    const std::string showText = comparable(show);
    int titleHits = 0;
    int bodyHits = 0;
    bool inShow = false;
    for (const std::string& word : words) {
        const std::string needle = comparable(word);
        if (titleText.find(needle) != std::string::npos) ++titleHits;
        if (bodyText.find(needle) != std::string::npos) ++bodyHits;
        if (showText.find(needle) != std::string::npos) inShow = true;
    }
    const auto n = static_cast<double>(words.size());
    return titleWeight * titleHits / n + bodyWeight * bodyHits / n + (inShow ? showBonus : 0.0);
}

std::string LibrarySearch::stripFrontmatter(const std::string& markdown) {
    if (!markdown.starts_with("---")) return markdown;
    const std::vector<std::string> lines = StringPieces::split(markdown, "\n");
    std::optional<std::size_t> opening;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (platform::unicode::trimmingWhitespace(lines[index]) != "---") continue;
        if (!opening) {
            opening = index;
            continue;
        }
        return StringPieces::join(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                                           lines.end()),
                                  "\n");
    }
    return markdown;
}

}  // namespace quillary
