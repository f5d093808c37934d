#include "Platform/Files/FileError.hpp"

#include <fmt/format.h>

namespace platform::files {
namespace {

std::string describe(FileError::Kind kind, const std::filesystem::path& path, const std::string& reason) {
    const char* action = "";
    switch (kind) {
        case FileError::Kind::read: action = "read"; break;
        case FileError::Kind::write: action = "write"; break;
        case FileError::Kind::createFolder: action = "create the folder"; break;
        case FileError::Kind::replace: action = "replace"; break;
        case FileError::Kind::copy: action = "copy"; break;
        case FileError::Kind::lock: action = "lock"; break;
        case FileError::Kind::move: action = "move"; break;
    }
    return fmt::format("Could not {} {}: {}. Check that the folder exists and that you may write to it.", action,
                       path.string(), reason);
}

}  // namespace

FileError::FileError(Kind kind, std::filesystem::path path, std::string reason)
    : platform::Error(describe(kind, path, reason)), kind_(kind), path_(std::move(path)) {}

}  // namespace platform::files
