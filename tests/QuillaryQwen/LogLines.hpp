#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "QuillaryCore/Diagnostics/LogStore.hpp"

namespace quillary::qwen::testing {

// The shared store's lines with this component and message, logged since `mark` was taken.
class LogLines {
public:
    LogLines() : mark_(std::chrono::system_clock::now()) {}

    std::vector<LogLine> with(const std::string& component, const std::string& message) const {
        std::vector<LogLine> found;
        for (const auto& line : LogStore::shared().snapshot()) {
            if (line.date >= mark_ && line.component == component && line.message == message) found.push_back(line);
        }
        return found;
    }

    static std::string value(const LogLine& line, const std::string& key) {
        for (const auto& [name, text] : line.context) {
            if (name == key) return text;
        }
        return "<absent>";
    }

private:
    std::chrono::system_clock::time_point mark_;
};

}  // namespace quillary::qwen::testing
