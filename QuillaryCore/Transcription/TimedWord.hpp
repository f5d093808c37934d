#pragma once

#include <string>

namespace quillary {

// One recognised word and when it was spoken, in seconds from the start of
// the audio, as the engines that time single words report it.
struct TimedWord {
    std::string text;
    double start = 0;
    double end = 0;

    bool operator==(const TimedWord&) const = default;
};

}  // namespace quillary
