#include "QuillaryCore/Sources/FeedParserError.hpp"

namespace quillary {

FeedParserError FeedParserError::notAFeed() {
    return FeedParserError(Kind::notAFeed, "", "The document is not an RSS, Atom or JSON feed.");
}

FeedParserError FeedParserError::malformedXML(const std::string& parserMessage) {
    return FeedParserError(Kind::malformedXML, parserMessage, "The feed is not well-formed XML: " + parserMessage);
}

std::string FeedParserError::logDescription() const {
    if (kind_ == Kind::notAFeed) return "notAFeed";
    return "malformedXML(\"" + parserMessage_ + "\")";
}

}  // namespace quillary
