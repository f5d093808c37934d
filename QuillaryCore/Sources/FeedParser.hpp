#pragma once

#include <string_view>

#include "QuillaryCore/Sources/ParsedFeed.hpp"

// Reads RSS 2.0, RSS 1.0 (RDF) and Atom documents, and recognises JSON Feed.
namespace quillary::FeedParser {

// Throws FeedParserError: notAFeed when the document is no feed,
// malformedXML when an XML feed breaks off or is not well formed.
ParsedFeed parse(std::string_view bytes);

}  // namespace quillary::FeedParser
