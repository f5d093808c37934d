#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Instagram/InstagramRate.hpp"
#include "QuillaryCore/Instagram/ReelpullClient.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"

namespace quillary {

// Lists an Instagram profile by running the media-gallery downloader in its
// JSON dump mode with one pooled account's cookies and user agent.
class RealReelpullClient : public ReelpullClient {
public:
    static constexpr const char* instagramRoot = "https://www.instagram.com/";

    RealReelpullClient(BinaryManager binaryManager, Subprocess subprocess,
                       std::optional<std::filesystem::path> cookiesPath, std::optional<std::string> browserSpec,
                       std::optional<std::string> userAgent, std::string range);

    // Throws InstagramURLError for a profile that is no handle, before
    // anything runs; ReelpullClientError; the runner's SubprocessError.
    std::vector<ReelpullItem> enumerate(const std::string& profile, std::stop_token stop = {}) const override;

    // Throws InstagramURLError for a profile that is no handle.
    static std::vector<std::string> buildArguments(const std::string& profile,
                                                   const std::optional<std::filesystem::path>& cookiesPath,
                                                   const std::optional<std::string>& browserSpec,
                                                   const std::string& range,
                                                   const std::optional<std::string>& userAgent, InstagramRate rate);
    // "-o user-agent=…" when there is an agent, then the cookie file or else
    // the browser to read cookies from; shared by every downloader run.
    static std::vector<std::string> credentialArguments(const std::optional<std::filesystem::path>& cookiesPath,
                                                        const std::optional<std::string>& browserSpec,
                                                        const std::optional<std::string>& userAgent);
    // Throws ReelpullClientError::outputParsingFailed.
    static std::vector<ReelpullItem> parse(std::string_view jsonOutput);
    // The last number of a range such as "1-30"; 40 when there is none.
    static std::int64_t upperBound(std::string_view range);
    // 20 seconds per requested item plus 30.
    static double timeoutSeconds(std::string_view range);
    static std::optional<std::string> mediaType(const std::optional<std::string>& typeName);

private:
    BinaryManager binaryManager_;
    Subprocess subprocess_;
    std::optional<std::filesystem::path> cookiesPath_;
    std::optional<std::string> browserSpec_;
    std::optional<std::string> userAgent_;
    std::string range_;
};

}  // namespace quillary
