#pragma once

#include <string>
#include <variant>

namespace quillary::ui {

// The YouTube link being taken in and how far it got; written by the main
// window's link handling, observed by the screens.
struct YouTubeIntake {
    struct Saved {
        std::string guid;
        bool operator==(const Saved&) const = default;
    };
    // No captions: the video was imported and waits in the queue.
    struct Queued {
        std::string guid;
        bool operator==(const Queued&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Extracting {
        bool operator==(const Extracting&) const = default;
    };
    using IntakeStatus = std::variant<Saved, Queued, Failed, Extracting>;

    std::string url;
    IntakeStatus status = Extracting{};
    bool operator==(const YouTubeIntake&) const = default;
};

}  // namespace quillary::ui
