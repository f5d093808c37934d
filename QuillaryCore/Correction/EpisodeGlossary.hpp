#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillary {

// A proper noun the episode's own metadata spells correctly.
struct GlossaryTerm {
    std::string text;    // one word, two words joined by a blank, or a prompt piece
    std::string source;  // "title", "description", "show", "author" or "prompt"

    bool operator==(const GlossaryTerm&) const = default;
};

// The per-episode glossary: biases the engine before transcription and
// drives the proper-noun corrector after it. Order matters only for
// de-duplication (the first occurrence wins).
struct EpisodeGlossary {
    std::vector<GlossaryTerm> terms;

    static EpisodeGlossary build(std::string_view title, const std::optional<std::string>& description,
                                 std::string_view showName, const std::optional<std::string>& author,
                                 std::string_view whisperPrompt);

    // German and English function words and frequent sentence-starting
    // content words, lower-case; never proper nouns.
    static const std::unordered_set<std::string>& stopwords();
    static const std::unordered_set<std::string>& commonWords();

    bool operator==(const EpisodeGlossary&) const = default;
};

}  // namespace quillary
