#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Diagnostics/LogLine.hpp"

namespace quillary {

// Holds the newest lines in memory and appends every line to a log file that
// is rotated to "<name>.1" once it has grown past the size limit. Safe to use
// from any thread; one lock orders buffer and file alike.
class LogStore {
public:
    static constexpr int defaultMaxLines = 5000;
    static constexpr std::int64_t defaultMaxFileSizeBytes = 5'242'880;

    // The default store: 5,000 lines, 5 MiB, the file in the cache folder.
    LogStore();
    LogStore(int maxLines, std::int64_t maxFileSizeBytes, std::filesystem::path logURL);
    ~LogStore();
    LogStore(const LogStore&) = delete;
    LogStore& operator=(const LogStore&) = delete;

    // The process-wide store, created on first use.
    static LogStore& shared();
    // $XDG_CACHE_HOME/Quillary/logs/quillary.log
    static std::filesystem::path defaultLogURL();

    const std::filesystem::path& fileURL() const { return logURL_; }
    void append(LogLine line);
    std::int64_t generation() const;
    std::vector<LogLine> snapshot() const;
    std::string snapshotString() const;
    void clear();
    // The diagnostic export: optional system snapshot block, header, lines.
    std::string copyPayload(bool redacted, const std::optional<std::string>& appMode,
                            const std::optional<std::string>& systemInfo) const;

private:
    void openFile();
    void closeFile();
    void writeToFile(const std::string& bytes);
    void rotate();
    void truncateAfterFailedRotation(const std::string& reason);

    const int maxLines_;
    const std::int64_t maxFileSizeBytes_;
    const std::filesystem::path logURL_;
    mutable std::mutex lock_;
    std::vector<LogLine> buffer_;
    int fileHandle_ = -1;
    std::int64_t generation_ = 0;
};

}  // namespace quillary
