#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillary::app {

// The file-system calls of the data-folder migration, so tests can make a
// move or a copy fail. Every call throws std::filesystem::filesystem_error
// (or another std::exception) on failure, except the queries.
class FileMigrationOperations {
public:
    virtual ~FileMigrationOperations() = default;
    virtual bool directoryExists(const std::filesystem::path& at) = 0;
    virtual bool isDirectory(const std::filesystem::path& at) = 0;
    virtual std::vector<std::filesystem::path> contents(const std::filesystem::path& of) = 0;
    virtual void createDirectory(const std::filesystem::path& at) = 0;
    virtual void move(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual void remove(const std::filesystem::path& at) = 0;
    virtual std::optional<std::uintmax_t> fileSize(const std::filesystem::path& of) = 0;
};

// The real file system.
class RealFileMigrationOperations : public FileMigrationOperations {
public:
    bool directoryExists(const std::filesystem::path& at) override;
    bool isDirectory(const std::filesystem::path& at) override;
    std::vector<std::filesystem::path> contents(const std::filesystem::path& of) override;
    void createDirectory(const std::filesystem::path& at) override;
    void move(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void remove(const std::filesystem::path& at) override;
    std::optional<std::uintmax_t> fileSize(const std::filesystem::path& of) override;
};

}  // namespace quillary::app
