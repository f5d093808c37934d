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
    // notAFeed, or malformedXML("<the parser's message>").
    std::string logDescription() const override;

private:
    FeedParserError(Kind kind, std::string parserMessage, std::string message)
        : platform::Error(std::move(message)), kind_(kind), parserMessage_(std::move(parserMessage)) {}
    Kind kind_;
    std::string parserMessage_;
};

}  // namespace quillary
