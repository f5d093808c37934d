// Instagram image posts: one note per post in a folder per profile.
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/Transcription/FrontMatterValue.hpp"

namespace quillary {

std::filesystem::path MarkdownLibraryWriter::writeInstagramPost(const Episode& episode,
                                                                const std::optional<std::string>& ocrText) const {
    using FrontMatterValue::plainOrQuoted;
    const std::string profile = TextNormalization::safePathSegment(episode.igProfile.value_or(episode.showSlug));
    const std::string shortcode = TextNormalization::safePathSegment(episode.igShortcode ? *episode.igShortcode
                                                                                         : makeSlug(episode));
    const std::string noteName = shortcode + ".md";
    const std::filesystem::path folder = outputRoot / profile;
    std::filesystem::create_directories(folder);

    std::vector<std::string> lines = {"---", "ig_profile: " + plainOrQuoted(profile),
                                      "ig_shortcode: " + plainOrQuoted(shortcode)};
    if (episode.igKind) lines.push_back("ig_kind: " + plainOrQuoted(*episode.igKind));
    lines.push_back("title: " + plainOrQuoted(episode.title));
    lines.push_back("pub_date: " + plainOrQuoted(episode.pubDate));
    lines.push_back("show_slug: " + plainOrQuoted(episode.showSlug));
    const bool hasCaption = episode.description && !episode.description->empty();
    const bool hasText = ocrText && !ocrText->empty();
    for (std::string line : {std::string("---"), std::string(), std::string("## Caption"), std::string(),
                             hasCaption ? *episode.description : std::string("_(no caption)_"), std::string(),
                             std::string("## OCR"), std::string(), hasText ? *ocrText : std::string("_(no OCR text)_"),
                             std::string()}) {
        lines.push_back(std::move(line));
    }
    const std::string note = StringPieces::join(lines, "\n");
    const std::filesystem::path noteURL = folder / noteName;
    atomicWrite(note, noteURL);
    mirrorToExportRoots(note, profile, noteName);
    return noteURL;
}

}  // namespace quillary
