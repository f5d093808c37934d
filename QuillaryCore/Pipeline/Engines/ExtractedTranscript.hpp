#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

namespace quillary {

// A timed transcript of one YouTube video, taken from its captions or made
// by local speech recognition in the explorer.
struct ExtractedTranscript {
    enum class Source { captions, engine };  // raw values "captions", "engine"

    std::string videoID;
    std::string title;  // the video title, else its id
    std::optional<std::string> channelID;
    std::optional<std::string> channelHandle;
    std::optional<std::string> channelName;
    std::vector<TranscriptionSegment> segments;
    std::optional<std::string> language;
    Source source = Source::captions;
    std::optional<bool> captionsAuto;  // absent in an engine transcript
    std::optional<double> aspectRatio;

    bool operator==(const ExtractedTranscript&) const = default;
};

}  // namespace quillary
