#pragma once

#include <string_view>

#include <QString>

#include "QuillaryUI/Support/Workspace.hpp"

namespace quillary::ui {

// The actions a banner (and the low-disk warning) can offer; the main
// window carries them out.
enum class ErrorBannerAction { viewLogs, manageStorage, openTrash, connectInstagramAccount };

std::string_view rawValue(ErrorBannerAction action);
// The button's localised label ("View Logs" …).
QString label(ErrorBannerAction action);
// Runs the action's effect. Main thread; reports nothing and never throws.
void perform(ErrorBannerAction action, const Workspace& workspace = Workspace::system());
// Opens Settings at its privacy and data card.
void openLowDiskSettings();

}  // namespace quillary::ui
