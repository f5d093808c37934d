#pragma once

#include <filesystem>
#include <string_view>

namespace hollowfen {

// Names from the hub become folders and files on disk; these checks keep
// every one of them inside the local copy. Each throws HubError (unsafePath).
struct HubPathRules {
    // "name" or "owner/name" of letters, digits, "-", "_" and ".", neither
    // part "." or "..".
    static std::filesystem::path checkedRepoId(std::string_view id);
    // A relative "/"-separated path without empty, "." or ".." parts,
    // backslashes or control characters, and outside the client's own
    // ".cache" bookkeeping folder.
    static std::filesystem::path checkedRepoPath(std::string_view path);
};

}  // namespace hollowfen
