#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetcherBackend.hpp"

#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetcher.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"

namespace quillary {
namespace {

YtDlpCaptionFetcher dataFolderFetcher() { return YtDlpCaptionFetcher(BinaryManager(Paths::toolsDir()), {}); }

double seconds(std::chrono::seconds timeout) { return static_cast<double>(timeout.count()); }

}  // namespace

CaptionManifest YtDlpCaptionFetcherBackend::listManifest(const std::string& videoURL, std::chrono::seconds timeout,
                                                         std::stop_token stop) {
    return dataFolderFetcher().listManifest(videoURL, seconds(timeout), std::move(stop));
}

std::optional<std::string> YtDlpCaptionFetcherBackend::fetchTrackViaHTTP(const CaptionTrack& track,
                                                                         std::chrono::seconds timeout,
                                                                         std::stop_token stop) {
    return YtDlpCaptionFetcher::fetchTrackViaHTTP(track, URLSafety::redirectValidatingSession(), seconds(timeout),
                                                  std::move(stop));
}

std::optional<std::string> YtDlpCaptionFetcherBackend::fetchTrack(const std::string& videoURL,
                                                                  const CaptionTrack& track,
                                                                  std::chrono::seconds timeout, std::stop_token stop) {
    return dataFolderFetcher().fetchTrack(videoURL, track, seconds(timeout), std::move(stop));
}

}  // namespace quillary
