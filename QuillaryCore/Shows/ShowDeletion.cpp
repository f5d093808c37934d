#include "QuillaryCore/Shows/ShowDeletion.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/State/LibraryFileGuard.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

namespace quillary::ShowDeletion {
namespace {

namespace fs = std::filesystem;

constexpr const char* kComponent = "Privacy";

// What the library writer puts beside a transcript.
constexpr std::array<std::string_view, 7> kSidecarSuffixes = {".srt", ".speakers.json", ".txt", ".html",
                                                              ".vtt", ".csv",           ".okf.md"};

// The show's folders, and a guard that holds only their content: a path
// recorded in the database counts only when it lies inside them.
struct ShowFolders {
    fs::path transcripts;
    fs::path media;
    LibraryFileGuard guard;
};

ShowFolders showFolders(const std::string& slug, const fs::path& outputRoot, const fs::path& mediaDir) {
    const std::string name = TextNormalization::slugify(slug);
    fs::path transcripts = outputRoot.empty() ? fs::path() : outputRoot / name;
    fs::path media = mediaDir.empty() ? fs::path() : mediaDir / name;
    LibraryFileGuard guard(media, fs::path(), transcripts);
    return {std::move(transcripts), std::move(media), std::move(guard)};
}

void removeFollowedShow(WatchlistStore& watchlist, const std::string& slug, const fs::path& watchlistURL) {
    watchlist.remove(slug);
    watchlist.save(watchlistURL);
}

bool fileExists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

std::vector<Episode> episodesOrNone(StateStore& store, const std::string& slug) {
    try {
        return store.episodes().episodes(slug);
    } catch (const platform::Error&) {
        return {};  // no files of its own are known, so none are touched
    }
}

// The episode's recorded transcript and the sidecars beside it; nothing when
// the transcript is not in the show's folder.
std::vector<fs::path> transcriptFiles(const Episode& episode, const ShowFolders& folders) {
    if (!episode.transcriptPath || episode.transcriptPath->empty()) return {};
    const fs::path transcript(*episode.transcriptPath);
    if (!folders.guard.contains(transcript) || !fileExists(transcript)) return {};
    std::vector<fs::path> files = {transcript};
    const std::string base = fs::path(transcript).replace_extension().string();
    for (std::string_view suffix : kSidecarSuffixes) {
        fs::path sidecar(base + std::string(suffix));
        if (fileExists(sidecar)) files.push_back(std::move(sidecar));
    }
    return files;
}

std::vector<fs::path> mediaFiles(const std::vector<Episode>& episodes, const ShowFolders& folders) {
    std::vector<fs::path> files;
    for (const Episode& episode : episodes) {
        if (!episode.mp3Path || episode.mp3Path->empty()) continue;
        const fs::path media(*episode.mp3Path);
        if (folders.guard.contains(media) && fileExists(media)) files.push_back(media);
    }
    return files;
}

void removeFiles(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        std::error_code error;
        fs::remove(file, error);
        if (error) {
            Log::warn(kComponent, "ShowDeletion: failed to remove file", {{"file", file.string()}, {"error", error.message()}});
        }
    }
}

// Another show's files may share the folder; it goes only when nothing is left.
void removeFoldersIfEmpty(const ShowFolders& folders, const char* failureMessage) {
    for (const fs::path& folder : {folders.transcripts, folders.media}) {
        std::error_code error;
        if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, error))) continue;
        if (!fs::is_empty(folder, error)) continue;
        if (!error) fs::remove(folder, error);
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

struct TrashedFiles {
    std::vector<fs::path> files;
    std::map<std::string, std::string> plainTextByGuid;
};

// The episode's files, and its plain text: the subtitles' lines when there
// are any, else the Markdown body.
void collect(const Episode& episode, const ShowFolders& folders, TrashedFiles& into) {
    const std::vector<fs::path> files = transcriptFiles(episode, folders);
    if (files.empty()) return;
    into.files.insert(into.files.end(), files.begin(), files.end());
    const fs::path& transcript = files.front();
    const auto subtitles = readUTF8(fs::path(transcript).replace_extension(".srt"));
    if (subtitles && !subtitles->empty()) {
        into.plainTextByGuid[episode.guid] = TranscriptFormat::srtToPlainText(*subtitles);
    } else if (const auto markdown = readUTF8(transcript)) {
        into.plainTextByGuid[episode.guid] = TranscriptFormat::txtFromMarkdown(*markdown);
    }
}

}  // namespace

void deleteShowFully(const std::string& slug, StateStore& store, const fs::path& watchlistURL,
                     const fs::path& outputRoot, const fs::path& mediaDir) {
    const std::vector<Episode> episodes = episodesOrNone(store, slug);
    store.episodes().deleteShow(slug);
    WatchlistStore watchlist = WatchlistStore::load(watchlistURL);
    removeFollowedShow(watchlist, slug, watchlistURL);
    const ShowFolders folders = showFolders(slug, outputRoot, mediaDir);
    for (const Episode& episode : episodes) removeFiles(transcriptFiles(episode, folders));
    removeFiles(mediaFiles(episodes, folders));
    removeFoldersIfEmpty(folders, "ShowDeletion: failed to remove dir");
    Log::info(kComponent, "ShowDeletion: deleted show", {{"slug", slug}});
}

std::optional<std::string> deleteShowToTrash(const std::string& slug, StateStore& store, TrashStore& trash,
                                             const fs::path& watchlistURL, const fs::path& outputRoot,
                                             const fs::path& mediaDir) {
    WatchlistStore watchlist = WatchlistStore::load(watchlistURL);
    const auto& shows = watchlist.watchlist().shows;
    const auto followed = std::find_if(shows.begin(), shows.end(), [&](const Show& show) { return show.slug == slug; });
    if (followed == shows.end()) {
        deleteShowFully(slug, store, watchlistURL, outputRoot, mediaDir);
        return std::nullopt;
    }
    const Show show = *followed;
    const std::vector<Episode> episodes = episodesOrNone(store, slug);  // none: the item holds the show alone
    const ShowFolders folders = showFolders(slug, outputRoot, mediaDir);
    TrashedFiles trashed;
    for (const Episode& episode : episodes) collect(episode, folders, trashed);

    const std::string id =
        trash.putShow(show, displayName(show), episodes, trashed.files, trashed.plainTextByGuid, Event::nowISO());
    store.episodes().deleteShow(slug);
    removeFollowedShow(watchlist, slug, watchlistURL);
    removeFiles(mediaFiles(episodes, folders));
    removeFoldersIfEmpty(folders, "ShowDeletion: failed to remove dir (post-trash)");
    Log::info(kComponent, "ShowDeletion: deleted show to trash",
              {{"slug", slug}, {"trashID", id}, {"episodes", std::to_string(episodes.size())}});
    return id;
}

}  // namespace quillary::ShowDeletion
