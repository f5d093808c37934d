#pragma once

#include <optional>

#include "QuillaryUI/Navigation/MenuState.hpp"

namespace quillary::app {

// The menu items whose enabling depends on the main window's situation;
// every other item is always enabled.
enum class MenuCommand { start, pause, resume, stop, stopAfterCurrent, transcribeNext, addToUpNext, find,
                         exportTranscripts, reveal };

// Enabled from the focused window's menu state; with no window focused
// none of these items is enabled.
bool isEnabled(MenuCommand command, const std::optional<ui::MenuState>& state);

}  // namespace quillary::app
