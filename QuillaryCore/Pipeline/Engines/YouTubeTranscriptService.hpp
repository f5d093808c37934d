#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Pipeline/Engines/CaptionFetching.hpp"
#include "QuillaryCore/Pipeline/Engines/ExtractedTranscript.hpp"

namespace quillary {

// A YouTube link of another kind than a video; carries the text as given.
class YouTubeTranscriptError : public platform::Error {
public:
    explicit YouTubeTranscriptError(std::string link);
    const std::string& link() const { return link_; }
    // notAVideoURL("<link>")
    std::string logDescription() const override;

private:
    std::string link_;
};

// Caption-first transcripts of one YouTube video, without downloading audio:
// list the tracks, choose one by language, fetch it as WebVTT (directly over
// HTTP, then through yt-dlp) and parse it. Only link classification throws
// (YouTubeURLError, YouTubeTranscriptError); everything after fails soft.
// Without a fetcher the production one over the data folder is used.
namespace YouTubeTranscriptService {

using Fetcher = const CaptionFetching*;

std::optional<ExtractedTranscript> captions(const std::string& videoURL,
                                            const std::optional<std::string>& language = std::nullopt,
                                            Fetcher fetcher = nullptr, std::stop_token stop = {});
std::pair<std::optional<ExtractedTranscript>, std::vector<CaptionTrack>> captionsWithTracks(
    const std::string& videoURL, Fetcher fetcher = nullptr, std::stop_token stop = {});
// One known track, no manifest: the id stands in for the title.
std::optional<ExtractedTranscript> captions(const std::string& videoURL, const CaptionTrack& track,
                                            Fetcher fetcher = nullptr, std::stop_token stop = {});
std::vector<CaptionTrack> listCaptionTracks(const std::string& videoURL, std::stop_token stop = {});

// "vtt", "srt", "csv", "md", "json"; any other name gives plain text.
std::string render(const ExtractedTranscript& transcript, const std::string& format);

}  // namespace YouTubeTranscriptService

}  // namespace quillary
