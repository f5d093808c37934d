#include "QuillaryUI/Support/Workspace.hpp"

#include <QDesktopServices>

#include "Platform/XDG/XDGPaths.hpp"

namespace quillary::ui {

const Workspace& Workspace::system() {
    static const Workspace workspace{
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        [](const std::filesystem::path& folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        },
        []() -> std::optional<std::filesystem::path> {
            std::error_code failed;
            const std::filesystem::path trash = platform::xdg::dataHome() / "Trash" / "files";
            if (!std::filesystem::is_directory(trash, failed)) return std::nullopt;
            return trash;
        },
    };
    return workspace;
}

}  // namespace quillary::ui
