#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/TrashStore.hpp"

// Deleting a show: its episode rows and index entries, its entry in
// watchlist.yaml and the files of its episodes in its folders of the output
// and media folders (named by the slugified slug): each recorded transcript
// with the sidecars beside it, and each recorded media file. Slugs that
// slugify alike share a folder, so nothing else in it is touched and a
// folder goes only once it is empty. The steps run in order and stop at the
// first error, which is thrown; steps done stay done. A file or folder that
// cannot be removed is only logged.
namespace quillary::ShowDeletion {

void deleteShowFully(const std::string& slug, StateStore& store, const std::filesystem::path& watchlistURL,
                     const std::filesystem::path& outputRoot, const std::filesystem::path& mediaDir);

// First moves the show, its episode rows, its transcript files and their
// plain texts into one trash item, so that the deletion can be undone.
// Returns the item's id, or none when the slug is not followed (the show is
// then deleted fully, without a trash item).
std::optional<std::string> deleteShowToTrash(const std::string& slug, StateStore& store, TrashStore& trash,
                                             const std::filesystem::path& watchlistURL,
                                             const std::filesystem::path& outputRoot,
                                             const std::filesystem::path& mediaDir);

}  // namespace quillary::ShowDeletion
