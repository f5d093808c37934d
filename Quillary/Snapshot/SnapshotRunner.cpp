#include "Quillary/Snapshot/SnapshotRunner.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include <QVBoxLayout>

#include "QuillaryUI/Navigation/SnapshotShell.hpp"
#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSheet.hpp"
#include "QuillaryUI/Screens/Queue/QueueComponentGallery.hpp"
#include "QuillaryUI/Screens/Queue/QueueViewModel.hpp"
#include "QuillaryUI/Snapshots.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace fs = std::filesystem;

namespace quillary::app::SnapshotRunner {
namespace {

struct Entry {
    std::string fileName;
    bool dark;
    std::function<void(bool dark, const fs::path& to)> render;
};

void renderShell(bool dark, const fs::path& to) {
    ui::SnapshotShell shell(ui::SidebarItem::library);
    ui::Snapshots::render(shell, dark, to);
}

// The queue's parts over the sample model; the file is named after the screen.
void renderQueueComponents(bool dark, const fs::path& to) {
    ui::AppearanceSetting::shared().set(dark ? ui::Appearance::dark : ui::Appearance::light);
    const std::unique_ptr<ui::QueueViewModel> model = ui::QueueViewModel::sample();
    ui::QueueComponentGallery gallery(*model);
    ui::Snapshots::render(gallery, dark, to);
}

// The palette as it opens, over the window's background.
void renderCommandPalette(bool dark, const fs::path& to) {
    // The sheet takes its field's colours when it is made.
    ui::AppearanceSetting::shared().set(dark ? ui::Appearance::dark : ui::Appearance::light);
    QWidget backdrop;
    auto* palette = new ui::CommandPaletteSheet([](bool) {}, nullptr, [](const std::string&) {},
                                                [](const std::string&) {}, [] {}, [] {}, [] {}, [] {}, &backdrop);
    auto* layout = new QVBoxLayout(&backdrop);
    layout->addWidget(palette, 0, Qt::AlignCenter);
    backdrop.setAutoFillBackground(true);
    QPalette colours = backdrop.palette();
    colours.setColor(QPalette::Window, QColor(ui::Zezud::windowBG().resolved(dark ? ui::Appearance::dark : ui::Appearance::light)));
    backdrop.setPalette(colours);
    ui::Snapshots::render(backdrop, dark, to);
}

const std::vector<Entry>& renderList() {
    static const std::vector<Entry> entries{
        {"shell-light.png", false, renderShell},
        {"shell-dark.png", true, renderShell},
        {"queue-light.png", false, renderQueueComponents},
        {"queue-dark.png", true, renderQueueComponents},
        {"command-palette-light.png", false, renderCommandPalette},
        {"command-palette-dark.png", true, renderCommandPalette},
    };
    return entries;
}

[[noreturn]] void fail(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace

void run(const std::string& outputDir) {
    const fs::path folder(outputDir);
    try {
        std::error_code ignored;
        if (!fs::is_directory(folder, ignored)) fs::create_directories(folder);
        if (!fs::is_directory(folder)) throw fs::filesystem_error("not a directory", folder, std::make_error_code(std::errc::not_a_directory));
    } catch (const std::exception& error) {
        fail("error: cannot create output directory '" + outputDir + "': " + error.what());
    }
    for (const Entry& entry : renderList()) {
        const fs::path destination = folder / entry.fileName;
        try {
            entry.render(entry.dark, destination);
        } catch (const std::exception& error) {
            fail("error rendering '" + entry.fileName + "': " + error.what());
        }
        std::printf("snapshot written: %s\n", destination.string().c_str());
        std::fflush(stdout);
    }
}

}  // namespace quillary::app::SnapshotRunner
