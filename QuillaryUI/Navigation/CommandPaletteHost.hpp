#pragma once

#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSheet.hpp"

// The main window's side of the command palette: the palette's actions as
// the app-internal notifications the shell's routing handles. The update
// check is left to the palette's own default, the shared bridge's check.
namespace quillary::ui::CommandPaletteHost {

CommandPaletteSheet* makeSheet(CommandPaletteSheet::PresentedBinding isPresented, const LiveDataLoader* liveData);

}  // namespace quillary::ui::CommandPaletteHost
