#pragma once

#include <string>

namespace quillary {

// One item a local intake took in.
struct IngestResult {
    // The file's absolute file:// address, or the link as given (a file://
    // address of it as a path when it is not a URL).
    std::string fileURL;
    std::string guid;
    std::string showSlug;
    // False when an episode with this guid already existed.
    bool isNew = false;

    bool operator==(const IngestResult&) const = default;
};

}  // namespace quillary
