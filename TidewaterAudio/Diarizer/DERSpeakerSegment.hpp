#pragma once

#include <cstddef>
#include <string>

namespace tidewater {

// One labelled stretch of speech for scoring; a segment whose start is not
// before its end marks no frame. Canonically equivalent names are the same
// speaker.
struct DERSpeakerSegment {
    std::string speaker;
    double start;
    double end;

    bool operator==(const DERSpeakerSegment& other) const;

    // Over the name, then start, then end; −0.0 hashes like 0.0.
    struct Hash {
        std::size_t operator()(const DERSpeakerSegment& segment) const;
    };
};

}  // namespace tidewater
