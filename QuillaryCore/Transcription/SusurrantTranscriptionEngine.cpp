#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "Platform/Unicode/Whitespace.hpp"

namespace quillary {

SusurrantTranscriptionEngine::SusurrantTranscriptionEngine(std::shared_ptr<SusurrantTranscriber> transcriber,
                                                           BinaryManager binaryManager, Subprocess subprocess)
    : transcriber_(std::move(transcriber)),
      binaryManager_(std::move(binaryManager)),
      subprocess_(std::move(subprocess)) {}

std::string SusurrantTranscriptionEngine::buildSRT(const std::vector<TranscriptionSegment>& segments) {
    std::string out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) out += '\n';
        out += fmt::format("{}\n{} --> {}\n{}\n", i + 1, formatSRTTime(segments[i].start),
                           formatSRTTime(segments[i].end), segments[i].text);
    }
    return out;
}

std::string SusurrantTranscriptionEngine::formatSRTTime(double seconds) {
    const std::int64_t total = std::llround(seconds * 1000.0);
    return fmt::format("{:02d}:{:02d}:{:02d},{:03d}", total / 3'600'000, (total / 60'000) % 60, (total / 1000) % 60,
                       total % 1000);
}

std::int64_t SusurrantTranscriptionEngine::countWords(const std::string& text) {
    std::int64_t words = 0;
    for (const std::string& piece : platform::unicode::splitAtWhitespace(text)) {
        if (!piece.empty()) ++words;
    }
    return words;
}

std::optional<double> SusurrantTranscriptionEngine::computeMeanConfidence(const std::vector<TranscriptionSegment>&) {
    return std::nullopt;
}

}  // namespace quillary
