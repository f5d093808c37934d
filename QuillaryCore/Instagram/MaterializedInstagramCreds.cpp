#include "QuillaryCore/Instagram/MaterializedInstagramCreds.hpp"

#include "QuillaryCore/Instagram/PrivateCookieFolder.hpp"

namespace quillary {

MaterializedInstagramCreds::MaterializedInstagramCreds() = default;

MaterializedInstagramCreds::MaterializedInstagramCreds(std::optional<std::string> browserSpec,
                                                       std::optional<std::string> userAgent)
    : browserSpec(std::move(browserSpec)), userAgent(std::move(userAgent)) {}

MaterializedInstagramCreds::MaterializedInstagramCreds(std::unique_ptr<PrivateCookieFolder> folder,
                                                       std::filesystem::path cookiesPath,
                                                       std::optional<std::string> userAgent)
    : cookiesPath(std::move(cookiesPath)), userAgent(std::move(userAgent)), folder_(std::move(folder)) {}

MaterializedInstagramCreds::MaterializedInstagramCreds(MaterializedInstagramCreds&&) noexcept = default;
MaterializedInstagramCreds& MaterializedInstagramCreds::operator=(MaterializedInstagramCreds&&) noexcept = default;

// The folder's own destructor removes it when cleanup() was never called.
MaterializedInstagramCreds::~MaterializedInstagramCreds() = default;

void MaterializedInstagramCreds::cleanup() {
    if (folder_) folder_->remove();
}

}  // namespace quillary
