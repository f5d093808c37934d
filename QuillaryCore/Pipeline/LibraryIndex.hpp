#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Pipeline/IndexedEpisode.hpp"
#include "QuillaryCore/State/StateReader.hpp"

namespace quillary {

// Finds the Markdown transcripts the library writer filed: one folder per
// show (the slugified show slug) under a root, one file per episode named by
// its file slug and opening with a front-matter block. Writes nothing, logs
// nothing, keeps no state; safe on any thread.
//
// A title only ever finds a file whose front matter names no guid of its own
// (a file that names a guid belongs to that episode alone), and a title that
// normalizes to nothing finds no file at all.
class LibraryIndex {
public:
    using Frontmatter = std::map<std::string, std::string>;
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
    using FrontmatterReader = std::function<Frontmatter(const std::filesystem::path& file)>;

    // A file found under one of several roots, with the root that held it.
    struct FoundTranscript {
        std::filesystem::path url;
        std::filesystem::path root;
        bool operator==(const FoundTranscript&) const = default;
    };

    // The output folder; its show folders are named by the show slug itself.
    std::filesystem::path outputRoot;
    std::vector<Episode> episodes;

    LibraryIndex(std::filesystem::path outputRoot, std::vector<Episode> episodes);

    // The settings' output folder ("~" expanded) and every episode of the
    // library, newest first. Throws the reader's error.
    static LibraryIndex load(const Settings& settings, StateReader& reader);

    // One per episode, in `episodes` order: the file named by its file slug in
    // its show's folder, else the file whose front matter names its guid, else
    // its stored path when something exists there, else a file of its show's
    // folder with its title.
    std::vector<IndexedEpisode> indexedEpisodes() const;
    // indexedEpisodes() by show slug, each list in `episodes` order.
    std::map<std::string, std::vector<IndexedEpisode>> episodesByShow() const;

    // "guid", "title" and "transcribed_at" of the block that opens the first
    // 2048 bytes, each read as the library writer wrote it (FrontMatterValue);
    // a value that is empty or does not read is left out. Empty when the file
    // cannot be read or opens otherwise.
    static Frontmatter extractFrontmatter(const std::filesystem::path& file);

    // The stored path when something exists there; else, in the show folder
    // under `root`, the file named by the file slug, else the first file
    // whose front matter names the guid or the title.
    static std::optional<std::filesystem::path> resolveTranscriptURL(const Episode& episode,
                                                                     const std::filesystem::path& root);
    // The single-root search over each root in turn; an existing stored path
    // comes back with the first root.
    static std::optional<FoundTranscript> resolveTranscriptURL(
        const Episode& episode, const std::vector<std::filesystem::path>& candidateRoots);

    // Guid to transcript file. A stored transcript path is taken as it is;
    // only with `scanFallback` are the show folders of the roots searched,
    // by file slug and then by front-matter guid or title. `onProgress` is
    // called once per resolved episode and once per show for its leftovers.
    static std::map<std::string, std::filesystem::path> resolveTranscriptURLs(
        const std::vector<Episode>& episodes, const std::vector<std::filesystem::path>& candidateRoots,
        const Progress& onProgress, const FrontmatterReader& readFrontmatter, bool scanFallback);

    // Lower-cased, letters and digits only.
    static std::string normalizedTitle(const std::string& title);

    bool operator==(const LibraryIndex&) const = default;
};

}  // namespace quillary
