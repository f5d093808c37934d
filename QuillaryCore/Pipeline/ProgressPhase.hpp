#pragma once

#include <string_view>

namespace quillary {

// What a run is doing while it reports progress. The text form is the
// `phase` of an "episode.progress" event's payload, which the queue screen
// and the YouTube explorer read.
enum class ProgressPhase {
    downloading,
    modelLoading,
    transcribing,
    diarizing,
};

constexpr std::string_view rawValue(ProgressPhase phase) {
    switch (phase) {
        case ProgressPhase::downloading: return "downloading";
        case ProgressPhase::modelLoading: return "modelLoading";
        case ProgressPhase::transcribing: return "transcribing";
        case ProgressPhase::diarizing: return "diarizing";
    }
    return "transcribing";
}

}  // namespace quillary
