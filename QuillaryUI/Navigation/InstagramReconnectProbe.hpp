#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "QuillaryCore/Instagram/InstagramProfileProbe.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"

namespace quillary {
class KeychainStore;
}

namespace quillary::ui {

// Before an Instagram show is reconnected: does the profile it would follow
// still exist? One request through the downloader with the primary
// account, only while the account is healthy, not paused and within its
// daily budget, and never longer than the time limit. Blocks: run it on a
// worker. Never throws; every doubt is `indeterminate`.
class InstagramReconnectProbe {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct Environment {
        std::filesystem::path databaseURL;
        std::function<BinaryManager()> tools;
        // The session cookies come from here and go, for the one run, into a
        // private folder (0700, file 0600) under `cookieParent`, removed on
        // every way out.
        KeychainStore* keychain = nullptr;
        std::filesystem::path cookieParent;
        std::chrono::seconds timeLimit{15};
        Clock now;
    };

    // The application's own: the library database, the tool folder, the
    // keyring and the user's cache folder.
    static Environment standardEnvironment(KeychainStore& keychain);
    // $XDG_CACHE_HOME/Quillary/cookies: the user's own, never the shared
    // temporary folder.
    static std::filesystem::path cookieParentFolder();

    static InstagramProbeResult run(const std::string& slug, const std::string& prefill, const Environment& environment);

    // The lower-case handle a profile or story link, or a handle, names;
    // none for reels, posts and anything unreadable; empty when nothing is
    // left of it.
    static std::optional<std::string> handle(const std::string& prefill);
};

}  // namespace quillary::ui
