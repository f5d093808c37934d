#include "SpeechVAD/Evaluation/RTTM.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "Platform/Unicode/Whitespace.hpp"

namespace speechvad {
namespace {

// The whole field as a C-locale number, or nothing.
std::optional<float> number(const std::string& field) {
    float value = 0;
    const char* end = field.data() + field.size();
    auto [stop, error] = std::from_chars(field.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    for (std::string& piece : platform::unicode::splitAtWhitespace(line))
        if (!piece.empty()) fields.push_back(std::move(piece));
    return fields;
}

}  // namespace

std::string RTTMSegment::rttmLine() const {
    return fmt::format("SPEAKER {} 1 {:.3f} {:.3f} <NA> <NA> {} <NA> <NA>", filename, startTime, duration, speakerLabel);
}

std::vector<RTTMSegment> toRTTM(const std::vector<DiarizedSegment>& segments, const std::string& filename) {
    std::vector<RTTMSegment> records;
    for (const DiarizedSegment& segment : segments)
        records.push_back({filename, segment.startTime, segment.endTime - segment.startTime,
                           "speaker_" + std::to_string(segment.speakerId)});
    return records;
}

std::string formatRTTM(const std::vector<RTTMSegment>& segments) {
    std::string text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) text += '\n';
        text += segments[i].rttmLine();
    }
    return text;
}

std::vector<DiarizedSegment> parseRTTM(const std::string& text) {
    std::vector<DiarizedSegment> segments;
    std::map<std::string, std::int64_t> ids;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = std::min(text.find('\n', begin), text.size());
        const std::string line = platform::unicode::trimmingWhitespace(std::string_view(text).substr(begin, end - begin));
        begin = end + 1;
        if (line.rfind("SPEAKER", 0) != 0) continue;
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.size() < 8) continue;
        const std::optional<float> onset = number(fields[3]), duration = number(fields[4]);
        if (!onset || !duration) continue;
        const auto id = ids.emplace(fields[7], static_cast<std::int64_t>(ids.size())).first->second;
        segments.push_back({*onset, *onset + *duration, id});
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const DiarizedSegment& a, const DiarizedSegment& b) { return a.startTime < b.startTime; });
    return segments;
}

}  // namespace speechvad
