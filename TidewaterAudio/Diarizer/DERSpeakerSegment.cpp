#include "TidewaterAudio/Diarizer/DERSpeakerSegment.hpp"

#include <functional>

#include "Platform/Unicode/Normalization.hpp"

namespace tidewater {
namespace {

std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// 0.0 == −0.0, so both must hash alike.
std::size_t hashTime(double time) { return std::hash<double>{}(time == 0.0 ? 0.0 : time); }

}  // namespace

bool DERSpeakerSegment::operator==(const DERSpeakerSegment& other) const {
    return start == other.start && end == other.end &&
           (speaker == other.speaker || platform::unicode::nfc(speaker) == platform::unicode::nfc(other.speaker));
}

std::size_t DERSpeakerSegment::Hash::operator()(const DERSpeakerSegment& segment) const {
    std::size_t seed = std::hash<std::string>{}(platform::unicode::nfc(segment.speaker));
    seed = combine(seed, hashTime(segment.start));
    return combine(seed, hashTime(segment.end));
}

}  // namespace tidewater
