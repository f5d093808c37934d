#pragma once

#include <string>
#include <vector>

#include "AudioCommon/Protocols/SpeechRecords.hpp"

namespace speechvad {

using audiocommon::DiarizedSegment;

// One speaker turn as an RTTM line describes it.
struct RTTMSegment {
    std::string filename;
    float startTime = 0;
    float duration = 0;
    std::string speakerLabel;

    // "SPEAKER <file> 1 <start> <duration> <NA> <NA> <speaker> <NA> <NA>",
    // times with three decimals.
    std::string rttmLine() const;
};

// One record per segment, speakers named "speaker_<id>".
std::vector<RTTMSegment> toRTTM(const std::vector<DiarizedSegment>& segments, const std::string& filename);
// The lines joined by line feeds, none at the end.
std::string formatRTTM(const std::vector<RTTMSegment>& segments);
// The SPEAKER lines with a numeric onset and duration, sorted by start; the
// speaker names get ids in order of first appearance. Other lines are skipped.
std::vector<DiarizedSegment> parseRTTM(const std::string& text);

}  // namespace speechvad
