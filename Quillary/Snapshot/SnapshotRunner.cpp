#include "Quillary/Snapshot/SnapshotRunner.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Snapshots.hpp"

namespace fs = std::filesystem;

namespace quillary::app::SnapshotRunner {
namespace {

struct Entry {
    std::string fileName;
    bool dark;
    std::function<void(bool dark, const fs::path& to)> render;
};

void renderShell(bool dark, const fs::path& to) {
    // A preferences file that is never written: the pictures show the
    // starting state, whatever the user's own window remembers.
    platform::userdefaults::UserDefaults defaults(to.parent_path() / ".snapshot-defaults-unused.json");
    ui::AppShell shell(defaults);
    ui::Snapshots::render(shell, dark, to);
}

const std::vector<Entry>& renderList() {
    static const std::vector<Entry> entries{
        {"shell-light.png", false, renderShell},
        {"shell-dark.png", true, renderShell},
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
