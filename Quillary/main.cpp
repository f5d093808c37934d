// The process's entry: the snapshot mode, else the launch-time migrations
// and then the application.
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "Quillary/App/QuillaryApp.hpp"
#include "Quillary/Launch/LaunchSequence.hpp"
#include "Quillary/Snapshot/SnapshotRunner.hpp"

int main(int argc, char** argv) {
    using namespace quillary::app;
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto folder = LaunchSequence::snapshotDirectory(arguments)) {
        // No window, no display: the pictures are drawn offscreen.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication app(argc, argv);
        SnapshotRunner::run(*folder);
        return 0;
    }
    const LaunchSequence::Launched launched = LaunchSequence::runMigrationsAndLanguage();
    return QuillaryApp::main(argc, argv, launched.settings);
}
