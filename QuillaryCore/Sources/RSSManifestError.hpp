#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// Why feed bytes gave no manifest.
class RSSManifestError : public platform::Error {
public:
    enum class Kind { parseError, unsupportedFeedType };

    // Carries the feed parser's own description.
    static RSSManifestError parseError(const std::string& parserDescription);
    static RSSManifestError unsupportedFeedType();

    Kind kind() const { return kind_; }
    // parseError("<the parser's description>") or unsupportedFeedType.
    std::string logDescription() const override;

private:
    RSSManifestError(Kind kind, std::string message) : platform::Error(std::move(message)), kind_(kind) {}
    Kind kind_;
};

}  // namespace quillary
