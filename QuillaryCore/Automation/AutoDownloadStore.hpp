#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"

namespace quillary {

// The per-show auto-download switches, kept in the user defaults under
// "autoDownload-" and the slug exactly as stored (letter case kept). Reads
// the file: call it off the interface thread.
class AutoDownloadStore {
public:
    static constexpr const char* keyPrefix = "autoDownload-";

    explicit AutoDownloadStore(std::filesystem::path defaultsFile)
        : defaults_(std::make_shared<platform::userdefaults::UserDefaults>(std::move(defaultsFile))) {}
    // Over the application's own user-defaults file.
    static AutoDownloadStore standard();

    // False when never set.
    bool isEnabled(const std::string& slug) const;
    // Off stores false; the key stays. A file that cannot be written is logged.
    void setEnabled(bool enabled, const std::string& slug) const;
    // The slugs whose switch is on, in the given order, repeats kept.
    std::vector<std::string> enabledSlugs(const std::vector<std::string>& among) const;
    // A polled show's new episodes go to the queue when its switch is on and
    // wait otherwise.
    static EpisodeStatus ingestStatus(bool autoDownloadOn);

private:
    std::shared_ptr<platform::userdefaults::UserDefaults> defaults_;
};

}  // namespace quillary
