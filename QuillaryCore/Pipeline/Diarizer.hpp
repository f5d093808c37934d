#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <vector>

#include "QuillaryCore/Diarization/SpeakerSegment.hpp"

namespace quillary {

// Finds who speaks when in an audio file. Blocking; one object serves every
// run of a queue, so implementations serialise their own work.
class Diarizer {
public:
    // The completed fraction from 0 to 1, from any thread.
    using Progress = std::function<void(double)>;

    virtual ~Diarizer() = default;

    // The turns of the whole file, in any order, possibly overlapping.
    virtual std::vector<SpeakerSegment> diarize(const std::filesystem::path& audioURL, const Progress& progress,
                                                std::stop_token stop) = 0;
};

}  // namespace quillary
