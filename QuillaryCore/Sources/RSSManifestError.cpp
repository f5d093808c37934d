#include "QuillaryCore/Sources/RSSManifestError.hpp"

namespace quillary {

RSSManifestError RSSManifestError::parseError(const std::string& parserDescription) {
    return RSSManifestError(Kind::parseError, parserDescription);
}

RSSManifestError RSSManifestError::unsupportedFeedType() {
    return RSSManifestError(Kind::unsupportedFeedType,
                            "This is a JSON Feed, which Quillary cannot read. Use the show's RSS or Atom feed instead.");
}

std::string RSSManifestError::logDescription() const {
    if (kind_ == Kind::unsupportedFeedType) return "unsupportedFeedType";
    return "parseError(\"" + std::string(what()) + "\")";
}

}  // namespace quillary
