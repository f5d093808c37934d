#pragma once

namespace quillary {

// Whether the application shows its taskbar presence (`regular`) or runs
// from the tray alone (`accessory`).
enum class DockPolicy { regular, accessory };

}  // namespace quillary
