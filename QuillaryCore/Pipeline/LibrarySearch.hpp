#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Pipeline/IndexedEpisode.hpp"
#include "QuillaryCore/Pipeline/SearchResult.hpp"

namespace quillary {

// Ranks the library's episodes for a free-text query by the share of query
// words found in each title and transcript body, reading the transcripts
// straight from disk (no full-text index). Keeps no state; any thread.
class LibrarySearch {
public:
    static constexpr double titleWeight = 3.0;
    static constexpr double bodyWeight = 1.0;
    // Added once when any query word occurs in the show slug.
    static constexpr double showBonus = 0.5;

    // The episodes with a score above 0, best first; equal scores keep the
    // input order. An unreadable transcript counts as an empty body. A query
    // without words reads no file.
    std::vector<SearchResult> search(std::string_view query, const std::vector<IndexedEpisode>& episodes) const;

    // Query words split at blanks and tabs, repeats counted; each word counts
    // once per text when it occurs anywhere in it (inside longer words too),
    // ignoring letter case, canonically equivalent forms alike.
    static double score(std::string_view query, std::string_view title, std::string_view body, std::string_view show);

private:
    // The text after its leading front-matter block; unchanged when it has
    // none or the block is not closed.
    static std::string stripFrontmatter(const std::string& markdown);
};

}  // namespace quillary
