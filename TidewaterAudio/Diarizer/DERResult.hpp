#pragma once

#include <map>
#include <string>

namespace tidewater {

// A frame-based diarization error rate and its parts, in seconds.
struct DERResult {
    double der = 0.0;
    double confusion = 0.0;
    double falseAlarm = 0.0;
    double miss = 0.0;
    double totalRefSpeech = 0.0;
    // Hypothesis speaker → the reference speaker it was mapped to.
    std::map<std::string, std::string> mapping;
};

}  // namespace tidewater
