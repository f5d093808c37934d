#pragma once

#include <map>
#include <string>
#include <vector>

namespace quillary {

// A value of a page's extra properties; its one form is a text.
struct NotionValue {
    std::string text;
    bool operator==(const NotionValue&) const = default;
};

using NotionProperties = std::map<std::string, NotionValue>;

// Creates one page in a Notion database. The sender pushes through this, so
// a page creator that keeps its pages in memory can stand in for the client.
class NotionPageCreating {
public:
    virtual ~NotionPageCreating() = default;
    // The new page's id. Blocks: call it off the interface thread.
    virtual std::string createPage(const std::string& databaseId, const std::string& title,
                                   const NotionProperties& properties, const std::vector<std::string>& blocks) = 0;
};

}  // namespace quillary
