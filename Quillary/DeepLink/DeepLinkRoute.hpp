#pragma once

#include <string>
#include <variant>

class QUrl;

namespace quillary::app {

// What one link of the application's own scheme asks for. Only
// quillary://youtube?url=<address> has an effect: it hands a YouTube address
// to the main window's YouTube intake. Everything else is `ignored`.
struct DeepLinkRoute {
    struct YouTube {
        std::string url;
        bool operator==(const YouTube&) const = default;
    };
    struct Ignored {
        bool operator==(const Ignored&) const = default;
    };

    std::variant<YouTube, Ignored> value;

    bool operator==(const DeepLinkRoute&) const = default;
    bool isYouTube() const { return std::holds_alternative<YouTube>(value); }

    // A pure function of the link. The carried address must itself be an
    // http(s) link on one of YouTube's own hosts that names a video,
    // channel or playlist: another program chooses what the link holds,
    // so nothing else is handed on to be fetched.
    static DeepLinkRoute classify(const QUrl& link);
};

}  // namespace quillary::app
