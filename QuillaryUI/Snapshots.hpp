#pragma once

#include <filesystem>

class QWidget;

// Pictures of screens and component galleries for documentation and visual
// review, rendered without a window: 1200 by 800 points at scale 2 (2400 by
// 1600 pixels), light or dark, written as PNG files atomically. Main thread.
namespace quillary::ui::Snapshots {

// Renders `content` at the snapshot size in the given appearance. Throws
// SnapshotError, or the file layer's FileError when the write fails (for
// example when the folder does not exist).
void render(QWidget& content, bool dark, const std::filesystem::path& to);
// The gallery of the shared controls: "components-light.png", "components-dark.png".
void renderComponents(bool dark, const std::filesystem::path& to);

}  // namespace quillary::ui::Snapshots
