#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/UserDefaults/UserDefaults.hpp"

namespace quillary {

// The per-show auto-download switches, kept in the user defaults under
// "autoDownload-" and the slug. Reads the file: call it off the interface thread.
class AutoDownloadStore {
public:
    static constexpr const char* keyPrefix = "autoDownload-";

    explicit AutoDownloadStore(std::filesystem::path defaultsFile)
        : defaults_(std::make_shared<platform::userdefaults::UserDefaults>(std::move(defaultsFile))) {}
    // Over the application's own user-defaults file.
    static AutoDownloadStore standard();

    // False when never set.
    bool isEnabled(const std::string& slug) const;

private:
    std::shared_ptr<platform::userdefaults::UserDefaults> defaults_;
};

}  // namespace quillary
