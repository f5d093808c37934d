#pragma once

#include <optional>
#include <string_view>

#include <QString>

namespace quillary::ui {

// The categories of the settings screen, as deep links and the command
// palette name them. The raw value is the case name.
enum class SettingsIntent { app, getContentIn, transcribe, deliver, autopilot, connect, privacy };

std::string_view rawValue(SettingsIntent intent);
std::optional<SettingsIntent> settingsIntentFromRawValue(std::string_view text);
// The category's localised title ("App & account" …).
QString title(SettingsIntent intent);

}  // namespace quillary::ui
