#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Episode.hpp"

namespace quillary {

// Finds the Markdown transcripts the library writer filed: one folder per
// show (the slugified show slug) under a root, one file per episode named by
// its file slug and opening with a front-matter block. Writes nothing, logs
// nothing, keeps no state; safe on any thread.
class LibraryIndex {
public:
    using Frontmatter = std::map<std::string, std::string>;
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
    using FrontmatterReader = std::function<Frontmatter(const std::filesystem::path& file)>;

    LibraryIndex() = delete;

    // "guid", "title" and "transcribed_at" of the block that opens the first
    // 2048 bytes, each read as the library writer wrote it (FrontMatterValue);
    // a value that is empty or does not read is left out. Empty when the file
    // cannot be read or opens otherwise.
    static Frontmatter extractFrontmatter(const std::filesystem::path& file);

    // Guid to transcript file. A stored transcript path is taken as it is;
    // only with `scanFallback` are the show folders of the roots searched,
    // by file slug and then by front-matter guid or title. `onProgress` is
    // called once per resolved episode and once per show for its leftovers.
    static std::map<std::string, std::filesystem::path> resolveTranscriptURLs(
        const std::vector<Episode>& episodes, const std::vector<std::filesystem::path>& candidateRoots,
        const Progress& onProgress, const FrontmatterReader& readFrontmatter, bool scanFallback);

    // Lower-cased, letters and digits only.
    static std::string normalizedTitle(const std::string& title);
};

}  // namespace quillary
