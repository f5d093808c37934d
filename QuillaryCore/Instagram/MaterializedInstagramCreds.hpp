#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quillary {

class PrivateCookieFolder;

// What one downloader run is given for an account: a cookie file or a
// browser to read cookies from (never both), and the user agent. A cookie
// file lives in a private folder that this value owns: `cleanup()` removes
// it, and so does the destructor when nobody called it, so no exit path can
// leave cookies on disk. Move-only.
class MaterializedInstagramCreds {
public:
    std::optional<std::filesystem::path> cookiesPath;
    std::optional<std::string> browserSpec;
    std::optional<std::string> userAgent;

    MaterializedInstagramCreds();
    MaterializedInstagramCreds(std::optional<std::string> browserSpec, std::optional<std::string> userAgent);
    // Takes ownership of the folder that holds the cookie file.
    MaterializedInstagramCreds(std::unique_ptr<PrivateCookieFolder> folder, std::filesystem::path cookiesPath,
                               std::optional<std::string> userAgent);
    MaterializedInstagramCreds(MaterializedInstagramCreds&&) noexcept;
    MaterializedInstagramCreds& operator=(MaterializedInstagramCreds&&) noexcept;
    ~MaterializedInstagramCreds();

    // Removes the cookie file and its folder. Safe from any thread and as
    // often as wanted; never fails.
    void cleanup();

private:
    std::unique_ptr<PrivateCookieFolder> folder_;
};

}  // namespace quillary
