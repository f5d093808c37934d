#pragma once

#include <string>

namespace quillary::ui {

// How a background intake of a YouTube link ended.
struct YouTubeIntakeOutcome {
    enum class Kind { savedCaptions, enqueued, failed };
    Kind kind = Kind::failed;
    // savedCaptions and enqueued: the new episode.
    std::string guid;
    // failed: what went wrong.
    std::string message;

    bool operator==(const YouTubeIntakeOutcome&) const = default;
};

}  // namespace quillary::ui
