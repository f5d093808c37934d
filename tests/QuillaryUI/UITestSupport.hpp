#pragma once

#include <string>
#include <vector>

#include <QByteArray>

#include "QuillaryCore/Diagnostics/LogStore.hpp"

namespace quillary::ui::testing {

// The messages the shared log holds for one component, oldest first, each
// followed by its context ("message id=3").
inline std::vector<std::string> loggedLines(const std::string& component) {
    std::vector<std::string> lines;
    for (const LogLine& line : LogStore::shared().snapshot()) {
        if (line.component != component) continue;
        std::string text = line.message;
        for (const auto& [key, value] : line.context) text += " " + key + "=" + value;
        lines.push_back(text);
    }
    return lines;
}

// A small real PNG, made at test time.
QByteArray pngBytes(int side = 4);

}  // namespace quillary::ui::testing
