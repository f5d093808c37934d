#include "QuillaryCore/Shows/ShowDeletion.hpp"

#include <algorithm>

#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

namespace quillary::ShowDeletion {
namespace {

namespace fs = std::filesystem;

constexpr const char* kComponent = "Privacy";

void removeFollowedShow(WatchlistStore& watchlist, const std::string& slug, const fs::path& watchlistURL) {
    watchlist.remove(slug);
    watchlist.save(watchlistURL);
}

void removeShowFolders(const std::string& folderName, const fs::path& outputRoot, const fs::path& mediaDir,
                       const char* failureMessage) {
    for (const fs::path& root : {outputRoot, mediaDir}) {
        if (root.empty()) continue;
        const fs::path folder = root / folderName;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(folder, error))) continue;
        fs::remove_all(folder, error);
        if (error) Log::warn(kComponent, failureMessage, {{"dir", folder.string()}, {"error", error.message()}});
    }
}

std::optional<std::string> readUTF8(const fs::path& path) {
    try {
        std::string bytes = platform::files::readFile(path);
        if (platform::unicode::repairedUTF8(bytes) != bytes) return std::nullopt;
        return bytes;
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

bool fileExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

struct TrashedFiles {
    std::vector<fs::path> files;
    std::map<std::string, std::string> plainTextByGuid;
};

// The episode's transcript with its sidecars, and its plain text: the
// subtitles' lines when there are any, else the Markdown body.
void collect(const Episode& episode, const TranscriptLocator& locator, const fs::path& outputRoot, TrashedFiles& into) {
    const auto transcript = locator.resolveTranscriptURL(episode, outputRoot);
    if (!transcript) return;
    fs::path base = *transcript;
    base.replace_extension();
    const fs::path srt = fs::path(base.string() + ".srt");
    for (const fs::path& candidate : {*transcript, srt, fs::path(base.string() + ".txt"), fs::path(base.string() + ".html")}) {
        if (fileExists(candidate)) into.files.push_back(candidate);
    }
    const auto subtitles = readUTF8(srt);
    if (subtitles && !subtitles->empty()) {
        into.plainTextByGuid[episode.guid] = TranscriptFormat::srtToPlainText(*subtitles);
    } else if (const auto markdown = readUTF8(*transcript)) {
        into.plainTextByGuid[episode.guid] = TranscriptFormat::txtFromMarkdown(*markdown);
    }
}

}  // namespace

void deleteShowFully(const std::string& slug, StateStore& store, const fs::path& watchlistURL,
                     const fs::path& outputRoot, const fs::path& mediaDir) {
    store.deleteShow(slug);
    WatchlistStore watchlist = WatchlistStore::load(watchlistURL);
    removeFollowedShow(watchlist, slug, watchlistURL);
    removeShowFolders(TextNormalization::slugify(slug), outputRoot, mediaDir, "ShowDeletion: failed to remove dir");
    Log::info(kComponent, "ShowDeletion: deleted show", {{"slug", slug}});
}

std::optional<std::string> deleteShowToTrash(const std::string& slug, StateStore& store, TrashStore& trash,
                                             const TranscriptLocator& locator, const fs::path& watchlistURL,
                                             const fs::path& outputRoot, const fs::path& mediaDir) {
    WatchlistStore watchlist = WatchlistStore::load(watchlistURL);
    const auto& shows = watchlist.watchlist().shows;
    const auto followed = std::find_if(shows.begin(), shows.end(), [&](const Show& show) { return show.slug == slug; });
    if (followed == shows.end()) {
        deleteShowFully(slug, store, watchlistURL, outputRoot, mediaDir);
        return std::nullopt;
    }
    const Show show = *followed;
    std::vector<Episode> episodes;
    try {
        episodes = store.episodes(slug);
    } catch (const platform::Error&) {
        episodes.clear();  // the item then holds the show alone
    }
    TrashedFiles trashed;
    for (const Episode& episode : episodes) collect(episode, locator, outputRoot, trashed);

    const std::string id = trash.putShow(show, episodes, trashed.files, trashed.plainTextByGuid, Event::nowISO());
    store.deleteShow(slug);
    removeFollowedShow(watchlist, slug, watchlistURL);
    removeShowFolders(TextNormalization::slugify(slug), outputRoot, mediaDir,
                      "ShowDeletion: failed to remove dir (post-trash)");
    Log::info(kComponent, "ShowDeletion: deleted show to trash",
              {{"slug", slug}, {"trashID", id}, {"episodes", std::to_string(episodes.size())}});
    return id;
}

}  // namespace quillary::ShowDeletion
