#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace logtest {

// The secrets among `secrets` that the shared store's log file on disk
// holds, so a failing check names exactly what leaked.
inline std::vector<std::string> leakedIntoLogFile(const std::vector<std::string>& secrets) {
    const std::string file = testsupport::readFile(quillary::LogStore::shared().fileURL());
    std::vector<std::string> leaked;
    for (const std::string& secret : secrets) {
        if (file.find(secret) != std::string::npos) leaked.push_back(secret);
    }
    return leaked;
}

// Whether the log file holds a line with both texts.
inline bool logFileHasLineWith(std::string_view first, std::string_view second) {
    const std::string file = testsupport::readFile(quillary::LogStore::shared().fileURL());
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t end = std::min(file.find('\n', start), file.size());
        const std::string_view line(file.data() + start, end - start);
        if (line.find(first) != std::string_view::npos && line.find(second) != std::string_view::npos) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace logtest
