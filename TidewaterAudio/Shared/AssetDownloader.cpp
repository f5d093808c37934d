#include "TidewaterAudio/Shared/AssetDownloader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Http/Origin.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;
using platform::files::FileError;

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// A download into a file beside the destination, removed unless moved.
class TemporaryDownload {
public:
    explicit TemporaryDownload(const fs::path& destination)
        : path_(destination.parent_path() / fmt::format(".{}.download", destination.filename().string())) {
        handle_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (handle_ < 0) throw FileError(FileError::Kind::write, path_, std::strerror(errno));
    }
    ~TemporaryDownload() {
        close();
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    TemporaryDownload(const TemporaryDownload&) = delete;
    TemporaryDownload& operator=(const TemporaryDownload&) = delete;

    void append(std::string_view bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(handle_, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) throw FileError(FileError::Kind::write, path_, std::strerror(errno));
            done += static_cast<std::size_t>(written);
        }
    }
    void close() {
        if (handle_ >= 0) ::close(handle_);
        handle_ = -1;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    int handle_ = -1;
};

void downloadToFile(const AssetDownloader::Descriptor& descriptor, const HubSession& session, std::stop_token stop) {
    TemporaryDownload temporary(descriptor.destinationURL);
    std::int64_t received = 0;
    platform::http::HttpHandlers handlers;
    handlers.onBody = [&](std::string_view bytes) {
        received += static_cast<std::int64_t>(bytes.size());
        if (received > session.limits().maxFileBytes) {
            throw DownloadError::tooLarge(descriptor.description, session.limits().maxFileBytes);
        }
        temporary.append(bytes);
        return true;
    };
    platform::http::HttpRequest request;
    request.url = descriptor.remoteURL;
    const auto head = session.send(request, handlers, HubSession::Credentials::none, stop);
    temporary.close();
    if (!isSuccess(head.status)) throw AssetDownloader::Error::invalidResponse(descriptor.description, head.status);
    descriptor.transferMode.mover(temporary.path(), descriptor.destinationURL);
}

std::string fetchBody(const std::string& url, const std::string& description, const HubSession& session,
                      std::stop_token stop) {
    platform::http::HttpRequest request;
    request.url = url;
    HubSession::Reply reply = session.fetch(request, HubSession::Credentials::none, description, stop);
    if (!isSuccess(reply.head.status)) throw AssetDownloader::Error::invalidResponse(description, reply.head.status);
    return std::move(reply.body);
}

}  // namespace

AssetDownloader::Error AssetDownloader::Error::invalidResponse(const std::string& description, int statusCode) {
    return Error("Unexpected response (status " + std::to_string(statusCode) + ") while downloading " + description,
                 statusCode);
}

void AssetDownloader::defaultDataWriter(const std::string& bytes, const fs::path& destination) {
    platform::files::writeFileAtomically(destination, bytes);
}

void AssetDownloader::defaultFileMover(const fs::path& temporary, const fs::path& destination) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(destination, error))) {
        fs::remove(destination, error);
        if (error) throw FileError(FileError::Kind::replace, destination, error.message());
    }
    fs::rename(temporary, destination, error);
    if (error) throw FileError(FileError::Kind::move, destination, error.message());
}

fs::path AssetDownloader::ensure(const Descriptor& descriptor, const HubSession& session, const AppLogger& logger,
                                 std::stop_token stop) {
    std::error_code error;
    if (descriptor.skipIfExists && fs::exists(descriptor.destinationURL, error)) return descriptor.destinationURL;
    platform::files::createFolders(descriptor.destinationURL.parent_path());
    logger.info("Downloading " + descriptor.description + "\u2026");
    if (descriptor.transferMode.kind == TransferMode::Kind::file) {
        downloadToFile(descriptor, session, stop);
    } else {
        descriptor.transferMode.writer(fetchBody(descriptor.remoteURL, descriptor.description, session, stop),
                                       descriptor.destinationURL);
    }
    logger.info("Cached " + descriptor.description + " at " + descriptor.destinationURL.string());
    return descriptor.destinationURL;
}

std::string AssetDownloader::fetchData(const std::string& url, const std::string& description,
                                       const HubSession& session, const AppLogger& logger, std::stop_token stop) {
    logger.debug("Fetching " + description + " from " + platform::http::redactedURL(url));
    return fetchBody(url, description, session, stop);
}

}  // namespace tidewater
