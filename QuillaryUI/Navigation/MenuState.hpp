#pragma once

#include <optional>
#include <string>

#include "QuillaryCore/Pipeline/QueueRunState.hpp"

namespace quillary::ui {

// What the focused main window tells the application menu, so that menu
// items outside any window can be enabled from the window's state.
struct MenuState {
    QueueRunState runState = QueueRunState::stopped;
    // The raw value of the selected sidebar item ("Queue", "Keyword Watchlist" …).
    std::optional<std::string> activeTab;
    bool hasLibrarySelection = false;
    bool hasOpenTranscript = false;
    bool operator==(const MenuState&) const = default;
};

}  // namespace quillary::ui
