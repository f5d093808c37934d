#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace quillary {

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

}  // namespace quillary
