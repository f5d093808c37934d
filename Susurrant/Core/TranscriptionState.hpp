#pragma once

#include <string>

namespace susurrant {

// The coarse stage of a file transcription, reported in this order.
enum class TranscriptionState { convertingAudio, transcribing, finished };

inline std::string description(TranscriptionState state) {
    switch (state) {
        case TranscriptionState::convertingAudio: return "Converting Audio";
        case TranscriptionState::transcribing: return "Transcribing";
        case TranscriptionState::finished: return "Finished";
    }
    return {};
}

}  // namespace susurrant
