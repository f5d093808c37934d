#pragma once

#include <variant>

#include "AudioCommon/Protocols/SpeechRecords.hpp"

namespace speechvad {

// Speech confirmed; `time` is the start of its first chunk.
struct SpeechStarted {
    float time = 0;
};

// A segment closed; its end is the start of the silence that closed it.
struct SpeechEnded {
    audiocommon::SpeechSegment segment;
};

using VADEvent = std::variant<SpeechStarted, SpeechEnded>;

}  // namespace speechvad
