#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::vision {

// One recognised line with its candidate strings, best first.
struct RecognizedTextObservation {
    std::vector<std::string> candidates;

    std::vector<std::string> topCandidates(size_t count) const {
        return {candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(std::min(count, candidates.size()))};
    }
};

// Text recognition on Tesseract. Languages are BCP-47 identifiers such as
// "en-US" or "de-DE"; an empty list reads English.
struct RecognizeTextRequest {
    enum class RecognitionLevel { fast, accurate };

    RecognitionLevel recognitionLevel = RecognitionLevel::accurate;
    bool usesLanguageCorrection = true;
    std::vector<std::string> recognitionLanguages;
    int revision = 3;
    // Set by ImageRequestHandler::perform, in reading order.
    std::optional<std::vector<RecognizedTextObservation>> results;
};

}  // namespace platform::vision
