#pragma once

namespace quillary {

// One speaker turn found by a diarizer. Numbers mean nothing across episodes.
struct SpeakerSegment {
    int speaker = 0;  // counted from 0 within one result
    double start = 0;
    double end = 0;

    bool operator==(const SpeakerSegment&) const = default;
};

}  // namespace quillary
