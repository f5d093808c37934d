#pragma once

#include <vector>

#include "AudioCommon/Protocols/SpeechRecords.hpp"

namespace speechvad {

// Seconds of each kind of diarization error, on a frame grid.
struct DERResult {
    float totalSpeech = 0;  // reference speech, once per speaker and frame
    float falseAlarm = 0;
    float missedSpeech = 0;
    float confusion = 0;

    // (falseAlarm + missedSpeech + confusion) / totalSpeech; 0 without reference speech.
    float der() const;
    float derPercent() const;
};

// Speakers compared by id. Frames within `collar` seconds of a reference
// segment's start or end count for nothing.
DERResult computeDER(const std::vector<audiocommon::DiarizedSegment>& reference,
                     const std::vector<audiocommon::DiarizedSegment>& hypothesis, float collar, float resolution);

// The DER after mapping hypothesis speakers onto reference speakers: the
// best of every permutation for up to 8 hypothesis speakers, a greedy
// matching by shared frames above that.
DERResult computeDERWithOptimalMapping(const std::vector<audiocommon::DiarizedSegment>& reference,
                                       const std::vector<audiocommon::DiarizedSegment>& hypothesis, float collar,
                                       float resolution);

// Every order of the positions 0 … count − 1, in lexicographic order.
std::vector<std::vector<int>> generatePermutations(int count);

}  // namespace speechvad
