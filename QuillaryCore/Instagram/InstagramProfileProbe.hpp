#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "QuillaryCore/Instagram/ReelpullClient.hpp"

namespace quillary {

enum class InstagramProbeResult {
    exists,         // the profile listed at least one post
    gone,           // the downloader said the profile does not exist
    indeterminate,  // nothing certain: no client, an empty listing, sign-in or rate trouble, any other error
};

// Whether an Instagram profile still exists, asked of the downloader.
struct InstagramProfileProbe {
    // Never throws. Without a client the answer is indeterminate.
    static InstagramProbeResult classify(const std::string& handle, const ReelpullClient* client,
                                         std::stop_token stop = {});
    // Reads the standard error of a failed run. Sign-in and rate-limit words
    // win over not-found words: a login page may also say "not found".
    static InstagramProbeResult classifyStderr(std::string_view stderrText);
};

}  // namespace quillary
