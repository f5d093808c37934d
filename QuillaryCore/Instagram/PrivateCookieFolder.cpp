#include "QuillaryCore/Instagram/PrivateCookieFolder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "QuillaryCore/Instagram/InstagramCredentialMaterializer.hpp"

namespace quillary {
namespace {

std::string systemReason(int error) { return std::generic_category().message(error); }

// Writes every byte, retrying short writes; false with errno set on failure.
bool writeAll(int descriptor, const std::string& contents) {
    std::size_t written = 0;
    while (written < contents.size()) {
        ssize_t result = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return false;
        written += static_cast<std::size_t>(result);
    }
    return true;
}

}  // namespace

std::unique_ptr<PrivateCookieFolder> PrivateCookieFolder::create(const std::filesystem::path& parent) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) throw InstagramCredentialMaterializerError::scratchFolderCreationFailed(parent, error.message());
    // mkdtemp picks an unpredictable name and creates the folder with mode
    // 0700 in one step, so no other user can slip a file or link in first.
    std::string pattern = (parent / (std::string(namePrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw InstagramCredentialMaterializerError::scratchFolderCreationFailed(parent, systemReason(errno));
    }
    return std::unique_ptr<PrivateCookieFolder>(new PrivateCookieFolder(pattern));
}

PrivateCookieFolder::~PrivateCookieFolder() { remove(); }

std::filesystem::path PrivateCookieFolder::writeFile(const std::string& name, const std::string& contents) const {
    std::filesystem::path file = path_ / name;
    int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) throw InstagramCredentialMaterializerError::tempFileCreationFailed(file, systemReason(errno));
    // The umask may only take bits away; set the mode outright all the same.
    bool written = ::fchmod(descriptor, 0600) == 0 && writeAll(descriptor, contents);
    int failure = written ? 0 : errno;
    if (::close(descriptor) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (!written) {
        ::unlink(file.c_str());
        throw InstagramCredentialMaterializerError::tempFileCreationFailed(file, systemReason(failure));
    }
    return file;
}

void PrivateCookieFolder::remove() {
    std::lock_guard guard(lock_);
    if (removed_) return;
    removed_ = true;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quillary
