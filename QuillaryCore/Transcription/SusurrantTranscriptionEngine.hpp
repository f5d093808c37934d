#pragma once

#include <string>
#include <vector>

#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

namespace quillary {

// The Whisper engine wrapper; here only its SRT writing, which every SRT file
// of the library goes through.
class SusurrantTranscriptionEngine {
public:
    // Cue number, time line, text and an empty line per segment, joined by
    // line feeds; an empty list gives an empty text.
    static std::string buildSRT(const std::vector<TranscriptionSegment>& segments);
    // "HH:MM:SS,mmm" from milliseconds rounded half away from zero; hours
    // take more digits past 99.
    static std::string formatSRTTime(double seconds);
};

}  // namespace quillary
