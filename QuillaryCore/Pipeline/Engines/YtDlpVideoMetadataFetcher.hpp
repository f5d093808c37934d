#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuillaryCore/Security/AddressPolicy.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"
#include "QuillaryCore/YouTube/YouTubeVideoMeta.hpp"

namespace quillary {

// A video's metadata from one short yt-dlp run that prints one line of six
// "|"-separated fields instead of a full JSON dump.
class YtDlpVideoMetadataFetcher : public YouTubeVideoMetadataFetching {
public:
    static constexpr double timeoutSeconds = 20;
    static constexpr const char* printTemplate =
        "%(id)s|%(title)s|%(channel_id)s|%(uploader_id)s|%(language)s|%(channel)s";

    YtDlpVideoMetadataFetcher(BinaryManager binaryManager, Subprocess subprocess,
                              std::shared_ptr<const AddressPolicy> policy = AddressPolicy::standard());

    std::optional<YouTubeVideoMeta> fetchMeta(const std::string& videoURL, std::stop_token stop = {}) const override;

    static std::optional<YouTubeVideoMeta> parseMetaLine(std::string_view line);

private:
    BinaryManager binaryManager_;
    Subprocess subprocess_;
    std::shared_ptr<const AddressPolicy> policy_;
};

}  // namespace quillary
