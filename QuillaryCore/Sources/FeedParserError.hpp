#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// Why bytes could not be read as a feed.
class FeedParserError : public platform::Error {
public:
    enum class Kind { notAFeed, malformedXML };

    static FeedParserError notAFeed();
    static FeedParserError malformedXML(const std::string& parserMessage);

    Kind kind() const { return kind_; }

private:
    FeedParserError(Kind kind, std::string message) : platform::Error(std::move(message)), kind_(kind) {}
    Kind kind_;
};

}  // namespace quillary
