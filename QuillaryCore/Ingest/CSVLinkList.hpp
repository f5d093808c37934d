#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillary {

// Reads the links of a CSV file or of a plain list with one link a line:
// the first field of every line that is neither blank nor a "#" comment,
// freed of surrounding quotes. No header detection, no quoted commas, no
// validation and no deduplication.
class CSVLinkList {
public:
    CSVLinkList() = delete;
    static std::vector<std::string> parse(std::string_view text);
};

}  // namespace quillary
