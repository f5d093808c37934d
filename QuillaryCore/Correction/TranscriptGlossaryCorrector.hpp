#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Correction/EpisodeGlossary.hpp"
#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

namespace quillary {

// Rewrites words and word pairs of a transcript that sound like a glossary
// term (equal Double Metaphone codes) and are close in their letters (a
// bounded edit distance) into the term as the glossary spells it.
struct TranscriptGlossaryCorrector {
    enum class Level { off, conservative, aggressive };
    // Called once per replacement with the replaced text and the replacement.
    using ReplacementLog = std::function<void(const std::string& from, const std::string& to)>;

    Level level = Level::conservative;

    explicit TranscriptGlossaryCorrector(Level level) : level(level) {}

    // Same length and order; a segment keeps every field but its text.
    std::vector<TranscriptionSegment> correct(const std::vector<TranscriptionSegment>& segments,
                                              const EpisodeGlossary& glossary, const ReplacementLog& log) const;
};

std::string_view rawValue(TranscriptGlossaryCorrector::Level level);
// None for any other text; callers then use `conservative`.
std::optional<TranscriptGlossaryCorrector::Level> correctionLevelFromRawValue(std::string_view text);

}  // namespace quillary
