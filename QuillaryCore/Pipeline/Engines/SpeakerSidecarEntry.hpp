#pragma once

namespace quillary {

// One speaker turn of the ".speakers.json" sidecar (keys "end", "speaker",
// "start"); the transcript viewer reads it back.
struct SpeakerSidecarEntry {
    double start = 0;
    double end = 0;
    int speaker = 0;

    bool operator==(const SpeakerSidecarEntry&) const = default;
};

}  // namespace quillary
