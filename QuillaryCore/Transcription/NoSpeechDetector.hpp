#pragma once

#include <optional>
#include <string>

#include "QuillaryCore/Transcription/TranscriptionResult.hpp"

namespace quillary {

struct NoSpeechVerdict {
    bool isNoSpeech = false;
    std::optional<std::string> reason;  // shown to the user; present for every no-speech verdict

    bool operator==(const NoSpeechVerdict&) const = default;
};

// Whether a result holds speech at all: music, silence and the Whisper
// engine's loops produce empty, sparse or repetitive transcripts that must not
// be filed. Fixed thresholds; writes one log line per call.
namespace NoSpeechDetector {

NoSpeechVerdict classify(const TranscriptionResult& result, std::optional<double> durationSec);

}  // namespace NoSpeechDetector
}  // namespace quillary
