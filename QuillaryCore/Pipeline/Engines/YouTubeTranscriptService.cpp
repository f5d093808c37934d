#include "QuillaryCore/Pipeline/Engines/YouTubeTranscriptService.hpp"

#include <nlohmann/json.hpp>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Pipeline/Engines/CaptionLanguageMatcher.hpp"
#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetcher.hpp"
#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetcherBackend.hpp"
#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetching.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"
#include "QuillaryCore/YouTube/YouTubeURL.hpp"

namespace quillary {
namespace YouTubeTranscriptService {
namespace {

constexpr const char* kComponent = "Captions";
constexpr double kTrackListTimeoutSeconds = 15;

const char* flag(bool value) { return value ? "true" : "false"; }

std::string classify(const std::string& videoURL) {
    YouTubeURL link = YouTubeURL::parse(videoURL);
    if (link.kind != YouTubeURL::Kind::video) throw YouTubeTranscriptError(videoURL);
    return link.value;
}

const CaptionFetching& fetcherOr(Fetcher fetcher) {
    static const YtDlpCaptionFetching production(std::make_shared<YtDlpCaptionFetcherBackend>());
    return fetcher ? *fetcher : production;
}

std::optional<std::string> fetchVTT(const CaptionTrack& track, const std::string& videoURL,
                                    const CaptionFetching& fetcher, std::stop_token stop) {
    if (auto text = fetcher.fetchTrackViaHTTP(track, stop)) return text;
    Log::debug(kComponent, "YouTubeTranscriptService: direct HTTP caption fetch missed, falling back to yt-dlp",
               {{"language", track.languageCode}});
    return fetcher.fetchTrack(videoURL, track, std::move(stop));
}

std::optional<TranscriptionResult> convert(const std::optional<std::string>& vtt, const CaptionTrack& track) {
    if (!vtt) return std::nullopt;
    return TranscriptFormat::captionResult(*vtt, track.languageCode, track.isAuto);
}

std::pair<std::optional<ExtractedTranscript>, std::vector<CaptionTrack>> manifestPath(
    const std::string& videoID, const std::string& videoURL, const std::optional<std::string>& desiredLanguage,
    const CaptionFetching& fetcher, std::stop_token stop) {
    Log::debug(kComponent, "YouTubeTranscriptService: fetching captions",
               {{"videoID", videoID}, {"desiredLanguage", desiredLanguage.value_or("")}});
    CaptionManifest manifest = fetcher.listManifest(videoURL, stop);
    std::optional<std::string> original;
    if (manifest.meta && manifest.meta->language && !manifest.meta->language->empty()) {
        original = manifest.meta->language;
    }
    if (manifest.tracks.empty()) {
        Log::info(kComponent, "YouTubeTranscriptService: no caption tracks in manifest", {{"videoID", videoID}});
        return {std::nullopt, manifest.tracks};
    }
    auto track = CaptionLanguageMatcher::selectTrack(manifest.tracks, desiredLanguage, original);
    if (!track) {
        Log::info(kComponent, "YouTubeTranscriptService: no caption track selectable from manifest",
                  {{"videoID", videoID}});
        return {std::nullopt, manifest.tracks};
    }
    Log::debug(kComponent, "YouTubeTranscriptService: selected caption track",
               {{"videoID", videoID}, {"language", track->languageCode}, {"auto", flag(track->isAuto)}});
    auto result = convert(fetchVTT(*track, videoURL, fetcher, std::move(stop)), *track);
    if (!result) {
        Log::info(kComponent, "YouTubeTranscriptService: fetch of selected track failed",
                  {{"videoID", videoID}, {"language", track->languageCode}});
        return {std::nullopt, manifest.tracks};
    }
    Log::info(kComponent, "YouTubeTranscriptService: extracted transcript from captions",
              {{"videoID", videoID},
               {"segments", std::to_string(result->segments.size())},
               {"auto", flag(track->isAuto)},
               {"language", track->languageCode}});
    ExtractedTranscript transcript;
    transcript.videoID = videoID;
    transcript.title = videoID;
    if (manifest.meta) {
        if (!manifest.meta->title.empty()) transcript.title = manifest.meta->title;
        transcript.channelID = manifest.meta->channelID;
        transcript.channelHandle = manifest.meta->channelHandle;
        transcript.channelName = manifest.meta->channelName;
        transcript.aspectRatio = manifest.meta->aspectRatio;
    }
    transcript.segments = result->segments;
    transcript.language = result->language;
    transcript.source = ExtractedTranscript::Source::captions;
    transcript.captionsAuto = track->isAuto;
    return {transcript, manifest.tracks};
}

std::string renderJSON(const std::vector<TranscriptionSegment>& segments) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const TranscriptionSegment& segment : segments) {
        nlohmann::ordered_json item;
        item["start"] = segment.start;
        item["end"] = segment.end;
        if (segment.speaker) item["speaker"] = "S" + std::to_string(*segment.speaker + 1);
        item["text"] = segment.text;
        array.push_back(item);
    }
    try {
        return array.dump();
    } catch (const nlohmann::json::exception&) {
        return "";
    }
}

}  // namespace

std::optional<ExtractedTranscript> captions(const std::string& videoURL, const std::optional<std::string>& language,
                                            Fetcher fetcher, std::stop_token stop) {
    std::string videoID = classify(videoURL);
    return manifestPath(videoID, videoURL, language, fetcherOr(fetcher), std::move(stop)).first;
}

std::pair<std::optional<ExtractedTranscript>, std::vector<CaptionTrack>> captionsWithTracks(
    const std::string& videoURL, Fetcher fetcher, std::stop_token stop) {
    std::string videoID = classify(videoURL);
    return manifestPath(videoID, videoURL, std::nullopt, fetcherOr(fetcher), std::move(stop));
}

std::optional<ExtractedTranscript> captions(const std::string& videoURL, const CaptionTrack& track, Fetcher fetcher,
                                            std::stop_token stop) {
    std::string videoID = classify(videoURL);
    Log::debug(kComponent, "YouTubeTranscriptService: fetching one known caption track",
               {{"videoID", videoID}, {"language", track.languageCode}, {"auto", flag(track.isAuto)}});
    auto result = convert(fetchVTT(track, videoURL, fetcherOr(fetcher), std::move(stop)), track);
    if (!result) {
        Log::info(kComponent, "YouTubeTranscriptService: fetch of known track failed",
                  {{"videoID", videoID}, {"language", track.languageCode}});
        return std::nullopt;
    }
    Log::info(kComponent, "YouTubeTranscriptService: extracted transcript from known caption track",
              {{"videoID", videoID},
               {"segments", std::to_string(result->segments.size())},
               {"auto", flag(track.isAuto)},
               {"language", track.languageCode}});
    ExtractedTranscript transcript;
    transcript.videoID = videoID;
    transcript.title = videoID;
    transcript.segments = result->segments;
    transcript.language = result->language;
    transcript.captionsAuto = track.isAuto;
    return transcript;
}

std::vector<CaptionTrack> listCaptionTracks(const std::string& videoURL, std::stop_token stop) {
    classify(videoURL);
    YtDlpCaptionFetcher fetcher(BinaryManager(Paths::toolsDir()), {});
    return fetcher.listManifest(videoURL, kTrackListTimeoutSeconds, std::move(stop)).tracks;
}

std::string render(const ExtractedTranscript& transcript, const std::string& format) {
    const std::string vtt = TranscriptFormat::vttFromSegments(transcript.segments);
    if (format == "vtt") return vtt;
    const std::string srt = TranscriptFormat::vttToSRT(vtt);
    if (format == "srt") return srt;
    if (format == "csv") return TranscriptFormat::csvFromSegments(transcript.segments);
    if (format == "json") return renderJSON(transcript.segments);
    const std::string plain = TranscriptFormat::srtToPlainText(srt);
    if (format == "md") return "# " + transcript.title + "\n\n" + plain + "\n";
    return plain + "\n";
}

}  // namespace YouTubeTranscriptService

YouTubeTranscriptError::YouTubeTranscriptError(std::string link)
    : platform::Error("\"" + link + "\" is a YouTube link but not to one video."), link_(std::move(link)) {}

std::string YouTubeTranscriptError::logDescription() const { return "notAVideoURL(\"" + link_ + "\")"; }

}  // namespace quillary
