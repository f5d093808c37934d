#include "QuillaryCore/Diagnostics/LogStore.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include <fmt/format.h>

#include "Platform/System/SystemInfo.hpp"
#include "Platform/XDG/XDGPaths.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

std::string levelCounts(const std::vector<LogLine>& lines) {
    std::map<LogLevel, int> counts;
    for (const LogLine& line : lines) ++counts[line.level];
    std::string out;
    for (LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::warn, LogLevel::error}) {
        auto found = counts.find(level);
        if (found == counts.end()) continue;
        if (!out.empty()) out += ' ';
        out += fmt::format("{}={}", rawValue(level), found->second);
    }
    return out;
}

std::string exportHeader(const std::vector<LogLine>& lines, const std::optional<std::string>& appMode) {
    std::string header = "=== Quillary Diagnostic Log ===\nApp:     Quillary v2\nLinux:   ";
    header += platform::system::operatingSystemVersion();
    header += "\nDate:    " + TimeText::utcSeconds(std::chrono::system_clock::now());
    header += "\nEntries: " + std::to_string(lines.size());
    if (appMode) header += "\nMode:    " + *appMode;
    if (std::string levels = levelCounts(lines); !levels.empty()) header += "\nLevels:  " + levels;
    header += "\n================================\n";
    return header;
}

}  // namespace

LogStore::LogStore() : LogStore(defaultMaxLines, defaultMaxFileSizeBytes, defaultLogURL()) {}

LogStore::LogStore(int maxLines, std::int64_t maxFileSizeBytes, std::filesystem::path logURL)
    : maxLines_(std::max(1, maxLines)), maxFileSizeBytes_(maxFileSizeBytes), logURL_(std::move(logURL)) {
    std::error_code ignored;
    std::filesystem::create_directories(logURL_.parent_path(), ignored);
    openFile();
}

LogStore::~LogStore() { closeFile(); }

LogStore& LogStore::shared() {
    static LogStore store;
    return store;
}

std::filesystem::path LogStore::defaultLogURL() {
    return platform::xdg::cacheHome() / "Quillary" / "logs" / "quillary.log";
}

void LogStore::openFile() {
    fileHandle_ = ::open(logURL_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fileHandle_ >= 0) ::lseek(fileHandle_, 0, SEEK_END);
}

void LogStore::closeFile() {
    if (fileHandle_ >= 0) ::close(fileHandle_);
    fileHandle_ = -1;
}

void LogStore::append(LogLine line) {
    std::string bytes = line.formatted() + "\n";
    std::lock_guard guard(lock_);
    if (static_cast<int>(buffer_.size()) >= maxLines_) buffer_.erase(buffer_.begin());
    buffer_.push_back(std::move(line));
    ++generation_;
    writeToFile(bytes);
}

void LogStore::writeToFile(const std::string& bytes) {
    if (fileHandle_ < 0) return;
    const off_t position = ::lseek(fileHandle_, 0, SEEK_CUR);
    if (position > maxFileSizeBytes_) rotate();
    if (fileHandle_ < 0) return;
    // One write per line; a short write of a log line is not worth a retry.
    [[maybe_unused]] ssize_t written = ::write(fileHandle_, bytes.data(), bytes.size());
}

void LogStore::rotate() {
    std::filesystem::path rotated = logURL_;
    rotated += ".1";
    closeFile();
    std::error_code error;
    if (std::filesystem::exists(rotated, error)) {
        std::filesystem::remove(rotated, error);
        if (error) return truncateAfterFailedRotation(error.message());
    }
    if (std::filesystem::exists(logURL_, error)) {
        std::filesystem::rename(logURL_, rotated, error);
        if (error) return truncateAfterFailedRotation(error.message());
    }
    openFile();
}

void LogStore::truncateAfterFailedRotation(const std::string& reason) {
    std::fputs(fmt::format("LogStore: rotation to .1 failed, truncating ({})\n", reason).c_str(), stderr);
    if (fileHandle_ < 0) openFile();
    if (fileHandle_ < 0) return;
    if (::ftruncate(fileHandle_, 0) == 0) ::lseek(fileHandle_, 0, SEEK_SET);
}

std::int64_t LogStore::generation() const {
    std::lock_guard guard(lock_);
    return generation_;
}

std::vector<LogLine> LogStore::snapshot() const {
    std::lock_guard guard(lock_);
    return buffer_;
}

std::string LogStore::snapshotString() const {
    std::string out;
    for (const LogLine& line : snapshot()) {
        if (!out.empty()) out += '\n';
        out += line.formatted();
    }
    return out;
}

void LogStore::clear() {
    std::lock_guard guard(lock_);
    buffer_.clear();
    ++generation_;
    if (fileHandle_ >= 0 && ::ftruncate(fileHandle_, 0) == 0) ::lseek(fileHandle_, 0, SEEK_SET);
}

std::string LogStore::copyPayload(bool redacted, const std::optional<std::string>& appMode,
                                  const std::optional<std::string>& systemInfo) const {
    const std::vector<LogLine> lines = snapshot();
    std::string body;
    for (const LogLine& line : lines) {
        if (!body.empty()) body += '\n';
        body += redacted ? LogRedaction::redact(line) : line.formatted();
    }
    std::string result = exportHeader(lines, appMode) + body;
    if (systemInfo && !systemInfo->empty()) {
        std::string info = redacted ? LogRedaction::scrubSnapshot(*systemInfo) : *systemInfo;
        result = "=== System Snapshot ===\n" + info + "\n========================\n\n" + result;
    }
    return result;
}

}  // namespace quillary
