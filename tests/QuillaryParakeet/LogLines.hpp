#pragma once

#include <string>
#include <vector>

#include "QuillaryCore/Diagnostics/LogStore.hpp"

namespace parakeettests {

// The lines of one component in the shared log store, oldest first.
inline std::vector<quillary::LogLine> logLines(const std::string& component) {
    std::vector<quillary::LogLine> lines;
    for (const quillary::LogLine& line : quillary::LogStore::shared().snapshot()) {
        if (line.component == component) lines.push_back(line);
    }
    return lines;
}

}  // namespace parakeettests
