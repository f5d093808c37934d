#pragma once

#include <optional>
#include <string_view>

// The desktop's light or dark preference, as far as it can be read cheaply.
namespace quillary::ui::DesktopColorScheme {

// GTK_THEME naming a ":dark" variant, else GNOME's color-scheme setting
// (read with gsettings, bounded to half a second); false when neither says.
bool prefersDark();
// The answer of `gsettings get org.gnome.desktop.interface color-scheme`:
// true for 'prefer-dark', false for anything else.
bool gsettingsPrefersDark(std::string_view output);

}  // namespace quillary::ui::DesktopColorScheme
