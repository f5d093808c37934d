#pragma once

#include <string>

namespace quillary {

// One command the palette lists: what it shows, where it is grouped, and the
// further words it is found by. Its identity is `id`.
struct CommandPaletteEntry {
    std::string id;
    std::string title;
    std::string subtitle;
    std::string systemImage;
    std::string group;
    // Search words separated by spaces; often empty.
    std::string keywords;

    bool operator==(const CommandPaletteEntry&) const = default;
};

}  // namespace quillary
