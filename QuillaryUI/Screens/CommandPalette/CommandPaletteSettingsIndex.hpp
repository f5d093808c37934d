#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryUI/Screens/Settings/SettingsIntent.hpp"

namespace quillary::ui {

// One settings section the palette can jump to. Titles are unique across
// the index: a palette row takes its identity from the title.
struct CommandPaletteSettingsEntry {
    // The caption as shown, in the interface language.
    std::string title;
    // Lower-case search words, one blank apart; never shown.
    std::string keywords;
    SettingsIntent intent;
    // The section's identifier inside its category page, where it has one.
    std::optional<std::string> anchor;

    bool operator==(const CommandPaletteSettingsEntry&) const = default;
};

// The fixed index, in the order the palette lists matches. Built on every
// call, so a language switch shows at once.
std::vector<CommandPaletteSettingsEntry> commandPaletteSettingsIndex();

}  // namespace quillary::ui
