#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "Platform/Http/HttpTransport.hpp"
#include "TidewaterAudio/Shared/Download/ProgressReporter.hpp"

namespace tidewater {

// Writes one streamed answer into the partial file as it arrives. The
// transport calls these handlers on the thread that performs the transfer,
// so the state needs no lock.
class StreamingDownloadDelegate {
public:
    StreamingDownloadDelegate(std::filesystem::path destination, std::int64_t resumeOffset, std::int64_t expectedSize,
                              std::int64_t maxBytes, std::string path, ByteCallback onProgress,
                              std::function<void(const platform::http::HttpResponseHead&)> onResponse);
    ~StreamingDownloadDelegate();
    StreamingDownloadDelegate(const StreamingDownloadDelegate&) = delete;
    StreamingDownloadDelegate& operator=(const StreamingDownloadDelegate&) = delete;

    platform::http::HttpHandlers handlers();
    void close();

    std::int64_t bytesWritten() const { return bytesWritten_; }
    std::int64_t expectedTotal() const { return expectedTotal_; }

private:
    void didReceive(const platform::http::HttpResponseHead& response);
    bool didReceive(std::string_view bytes);
    void openPartialFile(bool append);

    std::filesystem::path destination_;
    std::int64_t resumeOffset_;
    std::int64_t expectedSize_;
    std::int64_t maxBytes_;
    std::string path_;
    ByteCallback onProgress_;
    std::function<void(const platform::http::HttpResponseHead&)> onResponse_;
    int handle_ = -1;
    std::int64_t bytesWritten_ = 0;
    std::int64_t expectedTotal_ = -1;
};

}  // namespace tidewater
