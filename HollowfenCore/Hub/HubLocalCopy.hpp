#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hollowfen {

// The client's bookkeeping of one repository's local copy: for each fetched
// file, a record in .cache/huggingface/download/<path>.metadata of the commit
// it came from and its checksum, so an offline run can tell a complete copy
// from a damaged one.
class HubLocalCopy {
public:
    struct Record {
        std::string commit;
        std::string sha256;
        std::uint64_t size = 0;
    };

    explicit HubLocalCopy(std::filesystem::path repoFolder);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path filePath(const std::string& relativePath) const;
    // Where a download is written before it is moved into place.
    std::filesystem::path incompletePath(const std::string& relativePath) const;

    std::optional<Record> record(const std::string& relativePath) const;
    // Throws HubError (fileSystem).
    void writeRecord(const std::string& relativePath, const Record& record) const;
    // The paths that have a record, in sorted order.
    std::vector<std::string> recordedPaths() const;
    // The file is there with the recorded size and checksum.
    bool isIntact(const std::string& relativePath, const Record& record) const;

private:
    std::filesystem::path metadataPath(const std::string& relativePath) const;
    std::filesystem::path bookkeepingFolder() const;

    std::filesystem::path folder_;
};

}  // namespace hollowfen
