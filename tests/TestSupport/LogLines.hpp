#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "QuillaryCore/Diagnostics/LogStore.hpp"

// For the suites that link the core: what the shared log store holds. Header
// only, because the support library itself stands below the core.
namespace testsupport {

// The lines of one component in the shared log store, oldest first.
inline std::vector<quillary::LogLine> logLines(const std::string& component) {
    std::vector<quillary::LogLine> lines;
    for (const quillary::LogLine& line : quillary::LogStore::shared().snapshot()) {
        if (line.component == component) lines.push_back(line);
    }
    return lines;
}

// The shared store's lines with this component and message, logged since `mark` was taken.
class LogLines {
public:
    LogLines() : mark_(std::chrono::system_clock::now()) {}

    std::vector<quillary::LogLine> with(const std::string& component, const std::string& message) const {
        std::vector<quillary::LogLine> found;
        for (const auto& line : quillary::LogStore::shared().snapshot()) {
            if (line.date >= mark_ && line.component == component && line.message == message) found.push_back(line);
        }
        return found;
    }

    static std::string value(const quillary::LogLine& line, const std::string& key) {
        for (const auto& [name, text] : line.context) {
            if (name == key) return text;
        }
        return "<absent>";
    }

private:
    std::chrono::system_clock::time_point mark_;
};

}  // namespace testsupport
