#pragma once

#include <optional>
#include <string>

namespace quillary {

// Where the sender reads the Notion token from.
class NotionTokenProviding {
public:
    virtual ~NotionTokenProviding() = default;
    // None when no token is stored; throws the store's error.
    virtual std::optional<std::string> notionToken() = 0;
};

}  // namespace quillary
