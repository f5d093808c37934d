#include "QuillaryUI/Theme/DesktopColorScheme.hpp"

#include <cstdlib>
#include <string>

#include <QProcess>
#include <QStandardPaths>

namespace quillary::ui::DesktopColorScheme {

bool gsettingsPrefersDark(std::string_view output) { return output.find("'prefer-dark'") != std::string_view::npos; }

bool prefersDark() {
    if (const char* theme = std::getenv("GTK_THEME")) {
        if (std::string_view(theme).ends_with(":dark")) return true;
    }
    const QString gsettings = QStandardPaths::findExecutable("gsettings");
    if (gsettings.isEmpty()) return false;
    QProcess process;
    process.start(gsettings, {"get", "org.gnome.desktop.interface", "color-scheme"});
    if (!process.waitForFinished(500)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return gsettingsPrefersDark(process.readAllStandardOutput().toStdString());
}

}  // namespace quillary::ui::DesktopColorScheme
