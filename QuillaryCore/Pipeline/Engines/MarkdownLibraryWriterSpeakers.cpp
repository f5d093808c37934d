// Speaker labels in the Markdown body, the SRT sidecar, the JSON sidecar and
// the knowledge-format note. Speaker numbers count from 0 in the records and
// from 1 wherever a reader sees them.
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"

namespace quillary {
namespace {

long long shownNumber(int speaker) { return static_cast<long long>(speaker) + 1; }

bool anySpeaker(const std::vector<TranscriptionSegment>& segments) {
    for (const auto& segment : segments) {
        if (segment.speaker) return true;
    }
    return false;
}

// JSON numbers as a Swift-style encoder writes them: whole values without ".0".
nlohmann::json jsonNumber(double value) {
    if (!std::isfinite(value)) throw PipelineError::permanent("Speaker sidecar: a segment time is not a finite number");
    double whole = 0;
    if (std::modf(value, &whole) == 0.0 && std::fabs(value) < 9.0e15) return static_cast<long long>(value);
    return value;
}

}  // namespace

std::string MarkdownLibraryWriter::annotateBodyWithSpeakers(const std::string& plainBody,
                                                            const std::vector<TranscriptionSegment>& segments) {
    if (!anySpeaker(segments)) return plainBody;
    std::vector<std::string> lines;
    std::optional<int> previous;
    bool first = true;
    for (const auto& segment : segments) {
        if (segment.speaker && (first || segment.speaker != previous)) {
            if (!lines.empty()) lines.emplace_back();
            lines.push_back(fmt::format("**Sprecher {}**", shownNumber(*segment.speaker)));
            lines.emplace_back();
            previous = segment.speaker;
            first = false;
        } else if (segment.speaker) {
            first = false;
        }
        for (const std::string& piece : StringPieces::split(segment.text, "\n")) {
            std::string line = StringPieces::trim(piece, StringPieces::kBlanksTabsAndCR);
            if (!line.empty()) lines.push_back(std::move(line));
        }
    }
    return StringPieces::join(lines, "\n");
}

std::string MarkdownLibraryWriter::buildSRTWithSpeakers(const std::vector<TranscriptionSegment>& segments) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        std::string text = segment.text;
        if (segment.speaker) {
            std::vector<std::string> marked;
            for (const std::string& piece : StringPieces::split(segment.text, "\n")) {
                marked.push_back(fmt::format("[S{}] {}", shownNumber(*segment.speaker), piece));
            }
            text = StringPieces::join(marked, "\n");
        }
        lines.push_back(std::to_string(i + 1));
        lines.push_back(SusurrantTranscriptionEngine::formatSRTTime(segment.start) + " --> " +
                        SusurrantTranscriptionEngine::formatSRTTime(segment.end));
        lines.push_back(std::move(text));
        lines.emplace_back();
    }
    return StringPieces::join(lines, "\n");
}

std::optional<std::vector<SpeakerSidecarEntry>> MarkdownLibraryWriter::speakerSidecar(
    const std::vector<TranscriptionSegment>& segments) {
    std::vector<SpeakerSidecarEntry> entries;
    for (const auto& segment : segments) {
        if (segment.speaker) entries.push_back(SpeakerSidecarEntry{segment.start, segment.end, *segment.speaker});
    }
    if (entries.empty()) return std::nullopt;
    return entries;
}

std::string MarkdownLibraryWriter::encodeSpeakerSidecar(const std::vector<SpeakerSidecarEntry>& entries) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& entry : entries) {
        // nlohmann's object keeps its keys sorted: "end", "speaker", "start".
        array.push_back({{"start", jsonNumber(entry.start)}, {"end", jsonNumber(entry.end)}, {"speaker", entry.speaker}});
    }
    return array.dump();
}

std::vector<std::string> MarkdownLibraryWriter::speakerLabelsOKF(const std::vector<TranscriptionSegment>& segments) {
    std::vector<std::string> labels;
    std::vector<int> seen;
    for (const auto& segment : segments) {
        if (!segment.speaker || std::find(seen.begin(), seen.end(), *segment.speaker) != seen.end()) continue;
        seen.push_back(*segment.speaker);
        labels.push_back(fmt::format("Speaker {}", shownNumber(*segment.speaker)));
    }
    return labels;
}

}  // namespace quillary
