#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

namespace quillary {

// A folder only this user can enter (mode 0700) with an unpredictable name,
// made fresh for one downloader run. Removed with everything in it by
// remove() or at the latest when the value goes away.
class PrivateCookieFolder {
public:
    static constexpr const char* namePrefix = "quillary-ig-cookies-";

    // Creates `parent` when missing, then the private folder inside it.
    // Throws InstagramCredentialMaterializerError.
    static std::unique_ptr<PrivateCookieFolder> create(const std::filesystem::path& parent);

    ~PrivateCookieFolder();
    PrivateCookieFolder(const PrivateCookieFolder&) = delete;
    PrivateCookieFolder& operator=(const PrivateCookieFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a new file of mode 0600 in the folder; never replaces one.
    // Throws InstagramCredentialMaterializerError.
    std::filesystem::path writeFile(const std::string& name, const std::string& contents) const;

    // Idempotent; errors are ignored.
    void remove();

private:
    explicit PrivateCookieFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::mutex lock_;
    std::filesystem::path path_;
    bool removed_ = false;
};

}  // namespace quillary
