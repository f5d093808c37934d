// The HTTP half of URLSessionDownloader: the resumable transfer into the
// partial file and the classification of download failures.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Http/HttpError.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Pipeline/Engines/ResumeDecision.hpp"
#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"

namespace quillary {
namespace {

using platform::http::HttpError;
using platform::http::headerValue;

constexpr size_t kWriteBufferBytes = 65'536;
constexpr std::int64_t kProgressStepBytes = 524'288;
constexpr double kHighestFraction = 0.99;

// Optional sign and decimal digits only, without overflow.
std::optional<std::int64_t> parseInt64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// The first byte of a "bytes first-last/total" range; nothing for any other form.
std::optional<std::int64_t> firstByteOfRange(std::string_view value) {
    constexpr std::string_view unit = "bytes ";
    if (value.size() < unit.size() || ::strncasecmp(value.data(), unit.data(), unit.size()) != 0) return std::nullopt;
    value.remove_prefix(unit.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    size_t dash = value.find('-');
    if (dash == std::string_view::npos || dash == 0 || value.front() < '0' || value.front() > '9') return std::nullopt;
    return parseInt64(value.substr(0, dash));
}

std::int64_t fileSize(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

[[noreturn]] void throwErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// The open partial file; closed on every way out, a failed close ignored.
class PartFile {
public:
    ~PartFile() { close(); }
    bool open(const std::filesystem::path& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0;
    }
    void truncateToZero() {
        if (::ftruncate(fd_, 0) != 0) throwErrno("truncate");
    }
    void seek(std::int64_t offset) {
        if (::lseek(fd_, offset, SEEK_SET) < 0) throwErrno("seek");
    }
    void write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t count = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) throwErrno("write");
            done += static_cast<size_t>(count);
        }
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

double progressFraction(std::int64_t bytes, std::optional<std::int64_t> expected) {
    double fraction = expected && *expected >= 1
                          ? static_cast<double>(bytes) / static_cast<double>(*expected)
                          : 1.0 - 1.0 / (static_cast<double>(bytes) / 1'048'576.0 / 50.0 + 1.0);
    return std::min(fraction, kHighestFraction);
}

std::optional<Validator> validatorOf(const platform::http::HttpHeaders& headers) {
    Validator validator{headerValue(headers, "ETag"), headerValue(headers, "Last-Modified")};
    if (!validator.etag && !validator.lastModified) return std::nullopt;
    return validator;
}

// If-Range takes a strong etag or a date; a weak etag may not be used.
std::optional<std::string> ifRangeValue(const Validator& stored) {
    if (stored.etag && stored.etag->rfind("W/", 0) != 0) return stored.etag;
    return stored.lastModified;
}

PipelineError statusFailure(int status) {
    std::string message = "HTTP " + std::to_string(status);
    bool retryable = status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
    return retryable ? PipelineError::transient(message) : PipelineError::permanent(message);
}

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// One request and its answer written into the partial file.
class Transfer {
public:
    Transfer(const std::string& url, const std::filesystem::path& partPath, const std::filesystem::path& metaPath,
             const DownloadProgress& progress, std::int64_t maxBytes, bool mayResume)
        : url_(url), partPath_(partPath), metaPath_(metaPath), progress_(progress), maxBytes_(maxBytes) {
        partSize_ = mayResume ? fileSize(partPath) : 0;
        if (auto meta = DownloadMeta::read(metaPath)) stored_ = meta->validator;
    }

    platform::http::HttpRequest request() const {
        platform::http::HttpRequest request;
        request.url = url_;
        request.requestTimeoutSeconds = URLSessionDownloader::requestTimeoutSeconds;
        request.headers.emplace_back("User-Agent", URLSessionDownloader::userAgent);
        if (partSize_ >= 1) {
            request.headers.emplace_back("Range", "bytes=" + std::to_string(partSize_) + "-");
            if (stored_) {
                if (auto ifRange = ifRangeValue(*stored_)) request.headers.emplace_back("If-Range", *ifRange);
            }
        }
        return request;
    }

    void onHead(const platform::http::HttpResponseHead& head) {
        Log::debug("Network", "HTTP response",
                   {{"status", std::to_string(head.status)}, {"url", URLSafety::loggableURL(url_)}});
        if (head.status >= 300) throw statusFailure(head.status);
        if (head.status == 206 && !rangeStartsAtPart(head)) {
            discardMisplacedRange();
            return;
        }
        std::optional<Validator> server = validatorOf(head.headers);
        expected_ = expectedLength(head);
        ResumeAction action = resumeDecision(partSize_, head.status, server, stored_, expected_);
        std::int64_t offset = 0;
        if (action.kind == ResumeAction::Kind::appendFrom) {
            offset = action.offset;
        } else {
            removeQuietly(metaPath_);
            std::filesystem::remove(partPath_);
            // A 206 body begins at the requested offset, not at the start of the file.
            if (head.status == 206 && partSize_ >= 1) {
                needsFreshRequest_ = true;
                return;
            }
        }
        openAt(offset);
        DownloadMeta{url_, server.value_or(Validator{}), expected_}.writeAtomically(metaPath_);
        count_ = mark_ = offset;
    }

    bool onBody(std::string_view bytes) {
        if (needsFreshRequest_) return false;
        while (!bytes.empty()) {
            size_t piece = std::min(bytes.size(), kWriteBufferBytes - buffer_.size());
            if (count_ + static_cast<std::int64_t>(piece) > maxBytes_) failOverCap();
            buffer_.append(bytes.substr(0, piece));
            bytes.remove_prefix(piece);
            count_ += static_cast<std::int64_t>(piece);
            if (buffer_.size() >= kWriteBufferBytes) flush();
            while (count_ - mark_ >= kProgressStepBytes) {
                mark_ += kProgressStepBytes;
                if (progress_) progress_(progressFraction(mark_, expected_));
            }
        }
        return true;
    }

    // True when the answer has to be asked for again without a range.
    bool finish() {
        if (needsFreshRequest_) return true;
        flush();
        file_.close();
        return false;
    }

private:
    bool rangeStartsAtPart(const platform::http::HttpResponseHead& head) const {
        auto range = headerValue(head.headers, "Content-Range");
        return range && firstByteOfRange(*range) == partSize_;
    }

    // A range that starts elsewhere than asked would corrupt the file if it
    // were appended: the partial file goes, and the whole file is asked for.
    void discardMisplacedRange() {
        removeQuietly(metaPath_);
        std::filesystem::remove(partPath_);
        if (partSize_ < 1) throw PipelineError::permanent("HTTP 206 answer does not start at byte 0 of the file");
        needsFreshRequest_ = true;
    }

    std::optional<std::int64_t> expectedLength(const platform::http::HttpResponseHead& head) const {
        if (head.status == 206) {
            if (auto range = headerValue(head.headers, "Content-Range")) {
                if (auto total = URLSessionDownloader::parseTotalFromContentRange(*range)) return total;
            }
        }
        auto length = headerValue(head.headers, "Content-Length");
        auto value = length ? parseInt64(*length) : std::nullopt;
        if (value && head.status == 200 && *value > maxBytes_) {
            throw PipelineError::permanent("Content-Length " + std::to_string(*value) + " exceeds max " +
                                           std::to_string(maxBytes_) + " bytes");
        }
        return value;
    }

    void openAt(std::int64_t offset) {
        if (!std::filesystem::exists(partPath_)) {
            int fd = ::open(partPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
        if (!file_.open(partPath_)) {
            throw PipelineError::transient("Cannot open .part file for writing: " + partPath_.string());
        }
        if (offset < 1) file_.truncateToZero();
        else file_.seek(offset);
    }

    void flush() {
        if (buffer_.empty()) return;
        try {
            file_.write(buffer_);
        } catch (const std::system_error& error) {
            throw URLSessionDownloader::classifyWriteError(error);
        }
        buffer_.clear();
    }

    [[noreturn]] void failOverCap() {
        file_.close();
        removeQuietly(partPath_);
        removeQuietly(metaPath_);
        throw PipelineError::permanent("Download exceeded " + std::to_string(maxBytes_) + " bytes without EOF");
    }

    const std::string& url_;
    const std::filesystem::path& partPath_;
    const std::filesystem::path& metaPath_;
    const DownloadProgress& progress_;
    const std::int64_t maxBytes_;
    std::int64_t partSize_ = 0;
    std::optional<Validator> stored_;
    std::optional<std::int64_t> expected_;
    PartFile file_;
    std::string buffer_;
    std::int64_t count_ = 0;
    std::int64_t mark_ = 0;
    bool needsFreshRequest_ = false;
};

bool isNoSpace(const std::system_error& error) { return error.code() == std::errc::no_space_on_device; }

}  // namespace

void URLSessionDownloader::streamingResumeDownload(const std::string& url, const std::filesystem::path& partPath,
                                                   const std::filesystem::path& metaPath,
                                                   const DownloadProgress& progress, std::int64_t maxBytes,
                                                   std::stop_token stop) const {
    for (bool mayResume : {true, false}) {
        Transfer transfer(url, partPath, metaPath, progress, maxBytes, mayResume);
        session_.fetch(transfer.request(),
                       {[&](const auto& head) { transfer.onHead(head); },
                        [&](std::string_view bytes) { return transfer.onBody(bytes); }},
                       stop);
        if (!transfer.finish()) return;
    }
}

std::optional<std::int64_t> URLSessionDownloader::parseTotalFromContentRange(std::string_view value) {
    size_t slash = value.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view total = value.substr(slash + 1);
    while (!total.empty() && (total.front() == ' ' || total.front() == '\t')) total.remove_prefix(1);
    while (!total.empty() && (total.back() == ' ' || total.back() == '\t')) total.remove_suffix(1);
    return parseInt64(total);
}

bool URLSessionDownloader::isOutOfSpace(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& failure) {
        if (isNoSpace(failure)) return true;
        try {
            std::rethrow_if_nested(failure);
        } catch (const std::system_error& underlying) {
            return isNoSpace(underlying);
        } catch (...) {
            // A nested cause of another kind says nothing about free space.
        }
    } catch (const std::exception& failure) {
        try {
            std::rethrow_if_nested(failure);
        } catch (const std::system_error& underlying) {
            return isNoSpace(underlying);
        } catch (...) {
            // A nested cause of another kind says nothing about free space.
        }
    } catch (...) {
        // Anything else is not a full disk.
    }
    return false;
}

PipelineError URLSessionDownloader::classifyWriteError(const std::system_error& error) {
    if (isNoSpace(error)) return PipelineError::diskFull("disk full while writing download: " + error.code().message());
    return PipelineError::transient("write failed: " + error.code().message());
}

PipelineError URLSessionDownloader::classifyError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PipelineError& failure) {
        return failure;
    } catch (const platform::concurrency::CancelledError&) {
        return PipelineError::cancelled("download cancelled");
    } catch (const std::exception& failure) {
        if (isOutOfSpace(error)) {
            auto* system = dynamic_cast<const std::system_error*>(&failure);
            return PipelineError::diskFull("disk full: " + (system ? system->code().message() : failure.what()));
        }
        if (auto* http = dynamic_cast<const HttpError*>(&failure)) {
            switch (http->code()) {
                case HttpError::Code::timedOut:
                case HttpError::Code::cannotFindHost:
                case HttpError::Code::cannotConnectToHost:
                case HttpError::Code::networkConnectionLost: return PipelineError::transient(failure.what());
                default: return PipelineError::permanent(failure.what());
            }
        }
        return PipelineError::permanent(failure.what());
    } catch (...) {
        return PipelineError::permanent("unknown error");
    }
}

}  // namespace quillary
