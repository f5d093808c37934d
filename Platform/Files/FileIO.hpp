#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::files {

// The whole file as bytes. Throws FileError.
std::string readFile(const std::filesystem::path& path);

// Creates the folder with its missing parents. Throws FileError.
void createFolders(const std::filesystem::path& folder);

// Creates or truncates `path` and writes `bytes` to it in place, flushed to
// disk before it returns. Throws FileError.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Moves `replacement` over `destination` in one step (rename within one
// folder): a reader sees the old file or the new one, never a mix. Throws
// FileError and then leaves `destination` as it was.
void replaceFile(const std::filesystem::path& destination, const std::filesystem::path& replacement);

// Moves a file to `destination` without ever replacing what is there: false
// when something already exists at the destination (nothing moves then).
// Across file systems the file is copied and the source removed. Throws
// FileError for any other failure.
bool moveWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& destination);

// Writes beside `path` under a temporary name, then replaces `path` with it.
// The temporary file is removed when anything fails. Throws FileError.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform::files
