#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform::files {

// `relative`, a "/"-separated path received from elsewhere (a server's file
// listing), as a location inside `folder`; nothing when it could leave the
// folder or name something odd: empty, absolute, over 1024 bytes, with a
// backslash, a control character, or an empty, "." or ".." part.
std::optional<std::filesystem::path> containedPath(const std::filesystem::path& folder, std::string_view relative);

// True when `item` lies strictly inside `folder` once links and ".." are
// resolved: the check before removing something whose path came from a caller.
bool liesInside(const std::filesystem::path& item, const std::filesystem::path& folder);

}  // namespace platform::files
