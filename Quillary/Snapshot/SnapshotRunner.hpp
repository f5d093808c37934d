#pragma once

#include <string>

// Documentation pictures without a window: renders the fixed list of
// screens into a folder as PNG files, light then dark, printing one
// "snapshot written: " line per file. Screens not part of this build are
// not in the list. Main thread, with a QApplication already made.
namespace quillary::app::SnapshotRunner {

// Ends the process with status 1 (and one "error: …" line on standard
// error) on the first failure; returns when every file is written.
void run(const std::string& outputDir);

}  // namespace quillary::app::SnapshotRunner
