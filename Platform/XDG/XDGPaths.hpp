#pragma once

#include <filesystem>

namespace platform::xdg {

// The XDG base folders of the current user. Each reads its variable
// ($XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_CONFIG_HOME) and falls back to the
// standard folder under $HOME. Nothing is created.
std::filesystem::path homeDir();
std::filesystem::path dataHome();
std::filesystem::path cacheHome();
std::filesystem::path configHome();
// The user's documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs when set,
// else ~/Documents.
std::filesystem::path documentsDir();

}  // namespace platform::xdg
