// WebVTT, CSV and HTML renderings of a transcript.
#include <fmt/format.h>

#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

namespace quillary::TranscriptFormat {
namespace {

std::string vttTime(double seconds) {
    std::string stamp = SusurrantTranscriptionEngine::formatSRTTime(seconds);
    stamp[stamp.size() - 4] = '.';
    return stamp;
}

std::string csvField(const std::string& field) {
    if (field.find_first_of(",\"\n\r") == std::string::npos) return field;
    return "\"" + StringPieces::replaceAll(field, "\"", "\"\"") + "\"";
}

}  // namespace

std::string vttFromSegments(const std::vector<TranscriptionSegment>& segments) {
    std::vector<std::string> cues;
    for (const auto& segment : segments) {
        cues.push_back(fmt::format("{} --> {}\n{}\n", vttTime(segment.start), vttTime(segment.end), segment.text));
    }
    return "WEBVTT\n\n" + StringPieces::join(cues, "\n");
}

std::string csvFromSegments(const std::vector<TranscriptionSegment>& segments) {
    std::string out = "start,end,speaker,text\n";
    for (const auto& segment : segments) {
        std::string speaker = segment.speaker ? fmt::format("S{}", static_cast<long long>(*segment.speaker) + 1) : "";
        out += fmt::format("{:.3f},{:.3f},{},{}\n", segment.start, segment.end, csvField(speaker), csvField(segment.text));
    }
    return out;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string renderEpisodeHTML(std::string_view title, std::string_view showSlug, std::string_view pubDate,
                              std::string_view body) {
    std::vector<std::string> paragraphs;
    for (const std::string& piece : StringPieces::split(body, "\n")) {
        if (!piece.empty()) paragraphs.push_back("  <p>" + htmlEscape(piece) + "</p>");
    }
    std::vector<std::string> meta;
    for (std::string_view part : {showSlug, pubDate}) {
        if (!part.empty()) meta.push_back(htmlEscape(part));
    }
    const std::string escapedTitle = htmlEscape(title);
    std::vector<std::string> lines = {
        "<!doctype html>",
        "<html lang=\"en\">",
        "<head>",
        "  <meta charset=\"utf-8\">",
        "  <meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">",
        "  <title>" + escapedTitle + "</title>",
        "  <style>",
        "    body { font: 16px/1.6 -apple-system, BlinkMacSystemFont, \"Segoe UI\", sans-serif;",
        "           max-width: 720px; margin: 2.5rem auto; padding: 0 1.25rem; color: #1a1a1f; }",
        "    @media (prefers-color-scheme: dark) { body { background: #16161a; color: #e8e8ea; } }",
        "    h1 { font-size: 1.5rem; line-height: 1.25; margin: 0 0 .25rem; }",
        "    .meta { color: #8a8a92; font-size: .85rem; margin: 0 0 1.75rem; }",
        "    p { margin: 0 0 .9rem; }",
        "  </style>",
        "</head>",
        "<body>",
        "  <h1>" + escapedTitle + "</h1>",
        "  <p class=\"meta\">" + StringPieces::join(meta, " \u00B7 ") + "</p>",
    };
    if (paragraphs.empty()) lines.emplace_back();
    lines.insert(lines.end(), paragraphs.begin(), paragraphs.end());
    lines.push_back("</body>");
    lines.push_back("</html>");
    return StringPieces::join(lines, "\n");
}

}  // namespace quillary::TranscriptFormat
