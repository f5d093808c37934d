#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// Why a YouTube channel could not be resolved or listed.
class YouTubeResolverError : public platform::Error {
public:
    enum class Kind { notResolved, ytdlpFailed, ytdlpMissing };

    // Carries the caller's input, untrimmed.
    static YouTubeResolverError notResolved(const std::string& input);
    static YouTubeResolverError ytdlpFailed(const std::string& message);
    static YouTubeResolverError ytdlpMissing();

    Kind kind() const { return kind_; }
    // The input of notResolved, the message of ytdlpFailed.
    const std::string& detail() const { return detail_; }
    // The case with its detail: notResolved("@name"), ytdlpFailed("…"), ytdlpMissing.
    std::string logDescription() const override;

private:
    YouTubeResolverError(Kind kind, std::string detail, std::string message)
        : platform::Error(std::move(message)), kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

}  // namespace quillary
