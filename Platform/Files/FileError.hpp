#pragma once

#include <filesystem>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace platform::files {

class FileError : public platform::Error {
public:
    enum class Kind { read, write, createFolder, replace, copy, lock, move };

    FileError(Kind kind, std::filesystem::path path, std::string reason);

    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Kind kind_;
    std::filesystem::path path_;
};

}  // namespace platform::files
