// The knowledge-format note (".okf.md"): a reference-style front matter and
// one stamped line per segment.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/Transcription/FrontMatterValue.hpp"

namespace quillary {
namespace {

// Minutes and seconds of the start, minutes not wrapped into hours. Times
// that are not finite, or too large, are stamped 00:00.
std::string minuteStamp(double start) {
    long long seconds = 0;
    if (std::isfinite(start) && start > 0 && start < static_cast<double>(std::numeric_limits<long long>::max())) {
        seconds = static_cast<long long>(std::floor(start));
    }
    return fmt::format("{:02d}:{:02d}", seconds / 60, seconds % 60);
}

}  // namespace

std::string MarkdownLibraryWriter::renderOKF(const Episode& episode, const std::string& source,
                                             const std::vector<TranscriptionSegment>& segments, bool hasSpeakers,
                                             const std::string& fallbackText, std::chrono::system_clock::time_point now) {
    auto quoted = [](const std::string& value) { return FrontMatterValue::quoted(value); };
    std::vector<std::string> header = {"---", "type: reference", "title: " + quoted(episode.title),
                                       "resource: " + quoted(episode.mp3Url), "source: " + quoted(source)};
    std::vector<std::string> labels = speakerLabelsOKF(segments);
    if (hasSpeakers && !labels.empty()) {
        std::vector<std::string> quotedLabels;
        for (const auto& label : labels) quotedLabels.push_back(quoted(label));
        header.push_back("speakers: [" + StringPieces::join(quotedLabels, ", ") + "]");
    }
    header.push_back("tags: [transcript, " + TextNormalization::slugify(episode.showSlug) + "]");
    header.push_back("timestamp: " +
                     quoted(episode.pubDate.empty() ? TimeText::utcMilliseconds(now) : episode.pubDate));
    if (episode.transcriptOrigin && !episode.transcriptOrigin->empty()) {
        header.push_back("origin: " + quoted(*episode.transcriptOrigin));
    }
    header.push_back("---");

    std::vector<std::string> body = {"# " + episode.title, "", "## Transcript", ""};
    if (!segments.empty()) {
        for (const auto& segment : segments) {
            std::string text = StringPieces::trimWhitespaceAndNewlines(segment.text);
            if (text.empty()) continue;
            std::string label = hasSpeakers && segment.speaker
                                    ? fmt::format(" Speaker {}: ", static_cast<long long>(*segment.speaker) + 1)
                                    : std::string(" ");
            body.push_back("**[" + minuteStamp(segment.start) + "]**" + label + text);
        }
    } else if (std::string fallback = StringPieces::trimWhitespaceAndNewlines(fallbackText); !fallback.empty()) {
        body.push_back(fallback);
    }
    return StringPieces::join(header, "\n") + "\n\n" + StringPieces::join(body, "\n") + "\n";
}

}  // namespace quillary
