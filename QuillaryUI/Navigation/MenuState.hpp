#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "QuillaryCore/Pipeline/QueueRunState.hpp"

namespace quillary::ui {

// A queue command of the menus, posted as "quillary.queueCommand" with
// {"action": raw value}.
enum class QueueMenuAction { start, pause, resume, stop, stopAfterCurrent };

std::string_view rawValue(QueueMenuAction action);
std::optional<QueueMenuAction> queueMenuActionFromRawValue(std::string_view text);

// What the main window tells the menus about itself.
struct MenuState {
    QueueRunState runState = QueueRunState::stopped;
    // The selected tab's title ("Library", "Keyword Watchlist" …).
    std::optional<std::string> activeTab;
    bool hasLibrarySelection = false;
    bool hasOpenTranscript = false;

    bool operator==(const MenuState&) const = default;
};

}  // namespace quillary::ui
