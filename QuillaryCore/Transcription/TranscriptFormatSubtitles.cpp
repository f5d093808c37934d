// SRT and WebVTT read back into segments, and caption tracks made results.
#include <algorithm>
#include <charconv>

#include "Platform/Unicode/Regex.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

namespace quillary::TranscriptFormat {
namespace {

const platform::unicode::Regex& markupTag() {
    static const platform::unicode::Regex pattern("<[^>]*>");
    return pattern;
}

std::vector<std::string> nonEmptyPieces(std::string_view text, char separatorA, char separatorB) {
    std::vector<std::string> pieces;
    std::string current;
    for (char c : text) {
        if (c == separatorA || c == separatorB) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::optional<double> readDouble(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

TranscriptionSegment plainSegment(double start, double end, std::string text) {
    return TranscriptionSegment{start, end, std::move(text), std::nullopt, std::nullopt, std::nullopt};
}

struct VTTBlock {
    std::vector<std::string> lines;
};

std::vector<VTTBlock> vttBlocks(std::string_view vtt) {
    std::vector<std::string> lines = StringPieces::split(vtt, "\n");
    auto firstEmpty = std::find(lines.begin(), lines.end(), std::string());
    if (firstEmpty != lines.end()) lines.erase(lines.begin(), firstEmpty + 1);
    std::vector<VTTBlock> blocks;
    VTTBlock current;
    for (auto& line : lines) {
        if (StringPieces::trim(line, StringPieces::kBlanksTabsAndCR).empty()) {
            if (!current.lines.empty()) blocks.push_back(std::move(current));
            current = {};
        } else {
            current.lines.push_back(std::move(line));
        }
    }
    if (!current.lines.empty()) blocks.push_back(std::move(current));
    return blocks;
}

}  // namespace

std::string vttToSRT(std::string_view vtt) {
    static const platform::unicode::Regex milliseconds(R"((\d{2}:\d{2}:\d{2})\.(\d{3}))");
    std::vector<std::string> out;
    int number = 0;
    for (const VTTBlock& block : vttBlocks(vtt)) {
        auto timing = std::find_if(block.lines.begin(), block.lines.end(),
                                   [](const std::string& line) { return line.find("-->") != std::string::npos; });
        if (timing == block.lines.end() || timing + 1 == block.lines.end()) continue;
        std::string timingLine = timing->substr(0, timing->find("  "));
        out.push_back(std::to_string(++number));
        out.push_back(milliseconds.replaceAll(timingLine, "$1,$2"));
        out.insert(out.end(), timing + 1, block.lines.end());
        out.emplace_back();
    }
    return StringPieces::join(out, "\n");
}

std::optional<double> parseSRTTimestamp(std::string_view text) {
    std::string trimmed = StringPieces::trim(text, StringPieces::kBlanksAndTabs);
    auto words = nonEmptyPieces(trimmed, ' ', '\t');
    std::string stamp = words.empty() ? std::string() : StringPieces::replaceAll(words.front(), ",", ".");
    auto parts = nonEmptyPieces(stamp, ':', ':');
    if (parts.size() != 3) return std::nullopt;
    auto hours = readDouble(parts[0]);
    auto minutes = readDouble(parts[1]);
    auto seconds = readDouble(parts[2]);
    if (!hours || !minutes || !seconds) return std::nullopt;
    return *hours * 3600 + *minutes * 60 + *seconds;
}

std::vector<TranscriptionSegment> srtToSegments(std::string_view srt) {
    std::vector<TranscriptionSegment> segments;
    for (const std::string& block : StringPieces::split(StringPieces::replaceAll(srt, "\r\n", "\n"), "\n\n")) {
        std::vector<std::string> lines;
        for (const std::string& raw : StringPieces::split(block, "\n")) {
            std::string line = StringPieces::trim(raw, StringPieces::kBlanksTabsAndCR);
            if (!line.empty()) lines.push_back(std::move(line));
        }
        auto timing = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line.find("-->") != std::string::npos; });
        if (timing == lines.end()) continue;
        auto times = StringPieces::split(*timing, "-->");
        if (times.size() != 2) continue;
        auto start = parseSRTTimestamp(times[0]);
        auto end = parseSRTTimestamp(times[1]);
        if (!start || !end) continue;
        std::string text = StringPieces::join(std::vector<std::string>(timing + 1, lines.end()), " ");
        text = StringPieces::trim(markupTag().replaceAllLiteral(text, ""), StringPieces::kBlanksAndTabs);
        if (text.empty()) continue;
        segments.push_back(plainSegment(*start, *end, std::move(text)));
    }
    return segments;
}

std::vector<TranscriptionSegment> dedupeCaptionSegments(const std::vector<TranscriptionSegment>& segments) {
    std::vector<TranscriptionSegment> out;
    for (const auto& segment : segments) {
        std::string text = StringPieces::trim(segment.text, StringPieces::kBlanksAndTabs);
        if (text.empty()) continue;
        if (out.empty()) {
            out.push_back(plainSegment(segment.start, segment.end, std::move(text)));
            continue;
        }
        TranscriptionSegment& last = out.back();
        const bool extends = text.starts_with(last.text) && text != last.text;
        if (text == last.text || text.starts_with(last.text) || last.text.starts_with(text)) {
            last = plainSegment(std::min(last.start, segment.start), std::max(last.end, segment.end),
                                extends ? std::move(text) : last.text);
        } else {
            out.push_back(plainSegment(segment.start, segment.end, std::move(text)));
        }
    }
    return out;
}

std::string dedupeCaptionText(std::string_view text) {
    std::vector<std::string> kept;
    for (const std::string& raw : StringPieces::split(text, "\n")) {
        std::string line = StringPieces::trim(raw, StringPieces::kBlanksAndTabs);
        if (line.empty()) continue;
        if (kept.empty()) {
            kept.push_back(std::move(line));
        } else if (line == kept.back() || kept.back().starts_with(line)) {
            continue;
        } else if (line.starts_with(kept.back())) {
            kept.back() = std::move(line);
        } else {
            kept.push_back(std::move(line));
        }
    }
    return StringPieces::join(kept, "\n");
}

std::optional<TranscriptionResult> captionResult(std::string_view vtt, const std::optional<std::string>& language,
                                                 bool isAuto) {
    const std::string srt = vttToSRT(vtt);
    std::string text;
    std::vector<TranscriptionSegment> segments;
    if (isAuto) {
        segments = dedupeCaptionSegments(srtToSegments(srt));
        std::vector<std::string> texts;
        for (const auto& segment : segments) texts.push_back(segment.text);
        text = StringPieces::join(texts, "\n");
    } else {
        text = dedupeCaptionText(markupTag().replaceAllLiteral(srtToPlainText(srt), ""));
        segments = srtToSegments(srt);
    }
    if (StringPieces::trimWhitespaceAndNewlines(text).empty()) return std::nullopt;
    return TranscriptionResult{std::move(text), std::move(segments), language, std::nullopt};
}

}  // namespace quillary::TranscriptFormat
