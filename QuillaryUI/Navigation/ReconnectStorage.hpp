#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryUI/Navigation/ShellFlows.hpp"

// The reconnect flow's reads and writes of the library database and the
// followed-shows file. Each call blocks: run it on a worker.
namespace quillary::ui::ReconnectStorage {

// Where the show came from; none when the library cannot be read.
std::optional<ShellFlows::Provenance> provenance(const std::string& slug, const std::filesystem::path& databaseURL);

// Snoozes the show's reconnect prompt; a library that cannot be written
// keeps no snooze and nothing is reported.
void deferUntil(const std::string& slug, std::chrono::system_clock::time_point until,
                const std::filesystem::path& databaseURL);

// Follows the show again from the picked source, recording where it came
// from when the library opens, and clears its snooze. What went wrong, or
// none.
std::optional<std::string> bind(const ShellFlows::PickedSource& source, const std::filesystem::path& databaseURL,
                                const std::filesystem::path& watchlistURL);

// The followed show with this slug; none when the file cannot be read or
// holds no such show.
std::optional<Show> followedShow(const std::string& slug, const std::filesystem::path& watchlistURL);

}  // namespace quillary::ui::ReconnectStorage
