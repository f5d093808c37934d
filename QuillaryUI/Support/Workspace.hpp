#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <QUrl>

namespace quillary::ui {

// What the interface asks of the desktop: open a link, show a folder in the
// file manager, name the user's trash folder. Tests give their own.
struct Workspace {
    std::function<bool(const QUrl&)> openURL;
    std::function<void(const std::filesystem::path&)> showFolder;
    // None when the desktop names no trash folder.
    std::function<std::optional<std::filesystem::path>()> trashFolder;

    // The desktop's own: the default handlers, the XDG trash ($XDG_DATA_HOME/Trash/files).
    static const Workspace& system();
};

}  // namespace quillary::ui
