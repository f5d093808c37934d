#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Http/HttpRequest.hpp"
#include "TidewaterAudio/Shared/Download/HubSession.hpp"

namespace tidewater {

// What every hub request shares: the process's session, the offline switch,
// the access token and the readings of replies.
class HFClient {
public:
    // Made on first use: libcurl, the standard origin policy, the system
    // clock and the registry's proxies.
    static const HubSession& session();

    // Off at start; while on, no hub request is made.
    static bool offlineMode();
    static void setOfflineMode(bool on);

    // $HF_TOKEN, else $HUGGING_FACE_HUB_TOKEN, else $HUGGINGFACEHUB_API_TOKEN;
    // the first set wins, even when empty.
    static std::optional<std::string> huggingFaceToken();

    // Whether the first 512 bytes begin, after white space, with an HTML or XML start.
    static bool looksLikeHTML(std::string_view bytes);
    // Throws DownloadError::htmlErrorResponse when a JSON reply is a markup page.
    static void validateJSONResponse(std::string_view bytes, const std::string& path);
    // The entry of the "Link" header marked rel=next, taken as written.
    static std::optional<std::string> nextPageURL(const platform::http::HttpResponseHead& response);
    // Seconds the "Retry-After" header asks for, never negative.
    static std::optional<double> retryAfter(const platform::http::HttpResponseHead& response,
                                            std::chrono::system_clock::time_point now);
};

}  // namespace tidewater
