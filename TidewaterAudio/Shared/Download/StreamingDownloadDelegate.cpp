#include "TidewaterAudio/Shared/Download/StreamingDownloadDelegate.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "Platform/Files/FileError.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"

namespace tidewater {
namespace {

using platform::files::FileError;
using platform::http::HttpResponseHead;

std::optional<std::int64_t> decimal(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) {
        return std::nullopt;
    }
    return std::stoll(text);
}

// "bytes START-END/TOTAL": the start and the total, when they are numbers.
std::optional<std::int64_t> rangeStart(const std::string& contentRange) {
    const std::size_t space = contentRange.find(' ');
    const std::size_t dash = contentRange.find('-');
    if (space == std::string::npos || dash == std::string::npos || dash < space) return std::nullopt;
    return decimal(contentRange.substr(space + 1, dash - space - 1));
}

std::optional<std::int64_t> rangeTotal(const std::string& contentRange) {
    const std::size_t slash = contentRange.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return decimal(contentRange.substr(slash + 1));
}

}  // namespace

StreamingDownloadDelegate::StreamingDownloadDelegate(std::filesystem::path destination, std::int64_t resumeOffset,
                                                     std::int64_t expectedSize, std::int64_t maxBytes,
                                                     std::string path, ByteCallback onProgress,
                                                     std::function<void(const HttpResponseHead&)> onResponse)
    : destination_(std::move(destination)),
      resumeOffset_(resumeOffset),
      expectedSize_(expectedSize),
      maxBytes_(maxBytes),
      path_(std::move(path)),
      onProgress_(std::move(onProgress)),
      onResponse_(std::move(onResponse)) {}

StreamingDownloadDelegate::~StreamingDownloadDelegate() { close(); }

void StreamingDownloadDelegate::close() {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
}

platform::http::HttpHandlers StreamingDownloadDelegate::handlers() {
    return {[this](const HttpResponseHead& response) { didReceive(response); },
            [this](std::string_view bytes) { return didReceive(bytes); }};
}

void StreamingDownloadDelegate::openPartialFile(bool append) {
    handle_ = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (handle_ < 0) throw FileError(FileError::Kind::write, destination_, std::strerror(errno));
}

void StreamingDownloadDelegate::didReceive(const HttpResponseHead& response) {
    if (onResponse_) onResponse_(response);
    if (response.status < 200 || response.status > 299) return;
    const auto contentRange = platform::http::headerValue(response.headers, "Content-Range");
    if (response.status == 206) {
        // Appending a range that starts elsewhere would splice two files together.
        const std::int64_t start = contentRange ? rangeStart(*contentRange).value_or(-1) : -1;
        if (start != resumeOffset_) {
            throw DownloadError::invalidArtifact(path_, "server resumed from byte " + std::to_string(start) +
                                                            " instead of " + std::to_string(resumeOffset_));
        }
        openPartialFile(true);
        bytesWritten_ = resumeOffset_;
    } else {
        openPartialFile(false);
        bytesWritten_ = 0;
    }
    const auto total = contentRange ? rangeTotal(*contentRange) : std::nullopt;
    const auto length = platform::http::headerValue(response.headers, "Content-Length");
    const auto contentLength = length ? decimal(*length) : std::nullopt;
    expectedTotal_ = total ? *total : contentLength ? bytesWritten_ + *contentLength : -1;
}

bool StreamingDownloadDelegate::didReceive(std::string_view bytes) {
    if (handle_ < 0) return false;  // an error answer's body is not kept
    const std::int64_t grown = bytesWritten_ + static_cast<std::int64_t>(bytes.size());
    if (expectedSize_ >= 1 && grown > expectedSize_) {
        throw DownloadError::invalidArtifact(path_, "size mismatch (expected " + std::to_string(expectedSize_) +
                                                        " bytes, got more)");
    }
    if (grown > maxBytes_) throw DownloadError::tooLarge(path_, maxBytes_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(handle_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw FileError(FileError::Kind::write, destination_, std::strerror(errno));
        done += static_cast<std::size_t>(written);
    }
    bytesWritten_ = grown;
    if (onProgress_) onProgress_(bytesWritten_, expectedTotal_);
    return true;
}

}  // namespace tidewater
