#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "QuillaryCore/Models/WatchTerm.hpp"
#include "QuillaryCore/Models/WatchlistHitRow.hpp"

namespace quillary::ui {

// The keyword scans' work off the interface thread: find the finished
// transcripts on disk, match the terms (ICU, each match under its time
// limit) and store the new hits. Blocks; every call opens its own handle
// on the library database.
namespace WatchlistScan {

// At most this many transcripts are read and scanned at once.
inline constexpr int window = 8;
inline constexpr std::int64_t hitListLimit = 500;

struct Inputs {
    std::filesystem::path databaseURL;
    std::filesystem::path dataFolder;
    // Expanded: no leading "~".
    std::filesystem::path outputRoot;
    std::vector<WatchTerm> terms;
    // Stored hits of other terms are deleted: those of the settings'
    // list, whatever the screen shows at the moment.
    std::vector<std::string> keptTermIDs;
};

struct Result {
    // False when the library database could not be opened: nothing was
    // scanned and the stored hits are unknown, not empty.
    bool opened = true;
    std::vector<WatchlistHitRow> inserted;
    std::vector<WatchlistHitRow> all;
};

struct Progress {
    // Called from the scan's thread.
    std::function<void(std::int64_t total)> total;
    // Every fourth finished episode and at the last one.
    std::function<void(std::int64_t done)> done;
};

bool anyEnabled(const std::vector<WatchTerm>& terms);
// The data folder, then the output root when it is another folder.
std::vector<std::filesystem::path> candidateRoots(const std::filesystem::path& dataFolder,
                                                  const std::filesystem::path& outputRoot);

// Every done episode's transcript, show by show. A stop request drops the
// work not started and still stores the paths found and returns the hits
// stored so far.
Result runFull(const Inputs& inputs, const Progress& progress, std::stop_token stop);
// One episode's transcript, whatever its status; no hits when it is not on
// disk yet. Logs why nothing was scanned.
std::vector<WatchlistHitRow> runForEpisode(const Inputs& inputs, const std::string& guid);

}  // namespace WatchlistScan
}  // namespace quillary::ui
