#pragma once

#include <string>
#include <string_view>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// A text that is no Instagram handle or link; carries the trimmed input.
class InstagramURLError : public platform::Error {
public:
    explicit InstagramURLError(std::string input);
    const std::string& input() const { return input_; }
    // unrecognised("<input>")
    std::string logDescription() const override;
    bool operator==(const InstagramURLError& other) const { return input_ == other.input_; }

private:
    std::string input_;
};

// What a user typed for an Instagram source. For profiles and stories the
// value is the handle in lower case; for reels and posts the shortcode as
// written. This is the one place that decides what a handle or shortcode
// may look like, so only values that are safe inside a URL path get out.
struct InstagramURL {
    enum class Kind { profile, reel, post, story };

    Kind kind;
    std::string value;

    bool operator==(const InstagramURL&) const = default;

    // Throws InstagramURLError.
    static InstagramURL parse(std::string_view text);

    // 1 to 30 ASCII letters, digits, "_" or "-".
    static bool isShortcode(std::string_view text);
    // 1 to 30 ASCII letters, digits, "." or "_".
    static bool isHandle(std::string_view text);
};

// "profile", "reel", "post", "story".
std::string rawValue(InstagramURL::Kind kind);

}  // namespace quillary
