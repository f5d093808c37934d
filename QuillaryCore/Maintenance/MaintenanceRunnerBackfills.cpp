// The two one-time repairs of an older library: media paths that were
// never stored, and transcripts missing from the full-text index. Each runs
// until its meta key holds "1", whatever happened to single episodes.
#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Maintenance/MaintenanceRunner.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

constexpr const char* kComponent = "Maintenance";
constexpr const char* kMediaPathsDoneKey = "mp3_path_backfill_v1_done";
constexpr const char* kTranscriptIndexDoneKey = "transcript_fts_backfill_v1_done";

// Only exactly "1" counts as done; a failed read lets the backfill run.
bool alreadyDone(const StateStore& store, const char* key) {
    try {
        return store.meta().metaValue(key) == "1";
    } catch (const std::exception&) {
        return false;
    }
}

void markDone(const StateStore& store, const char* key) {
    try {
        store.meta().setMeta(key, "1");
    } catch (const std::exception&) {
        // Runs again on the next pass.
    }
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && !error;
}

// The file as UTF-8 text; none when it cannot be read or is not UTF-8.
std::optional<std::string> readText(const fs::path& path) {
    try {
        std::string text = platform::files::readFile(path);
        if (!platform::unicode::isValidUTF8(text)) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void MaintenanceRunner::backfillMediaPaths() const {
    if (alreadyDone(store_, kMediaPathsDoneKey)) return;
    std::vector<std::pair<std::string, std::string>> candidates;
    try {
        candidates = store_.episodes().episodesMissingMp3Path();
    } catch (const std::exception&) {
        candidates.clear();
    }
    std::int64_t matched = 0;
    std::int64_t unmatched = 0;
    for (const auto& [guid, showSlug] : candidates) {
        std::optional<fs::path> found;
        for (const fs::path& path : locator_->expectedMediaPaths(mediaDir_, showSlug, guid)) {
            if (isRegularFile(path)) {
                found = path;
                break;
            }
        }
        if (!found) {
            ++unmatched;
            continue;
        }
        try {
            store_.episodes().setMp3Path(guid, found->string());
            ++matched;
        } catch (const std::exception& error) {
            Log::error(kComponent, "Maintenance: mp3 backfill write failed",
                       {{"guid", guid}, {"error", LogRedaction::errorLogText(error)}});
        }
    }
    markDone(store_, kMediaPathsDoneKey);
    Log::info(kComponent, "Maintenance: one-time mp3_path backfill complete",
              {{"candidates", std::to_string(candidates.size())},
               {"matched", std::to_string(matched)},
               {"unmatched", std::to_string(unmatched)}});
}

void MaintenanceRunner::backfillTranscriptIndex() const {
    if (alreadyDone(store_, kTranscriptIndexDoneKey)) return;
    std::vector<fs::path> roots{dataDir_};
    if (outputRoot_ != dataDir_) roots.push_back(outputRoot_);
    std::vector<Episode> episodes;
    try {
        episodes = store_.episodes().allEpisodes();
    } catch (const std::exception&) {
        episodes.clear();
    }
    std::int64_t indexed = 0;
    std::int64_t skipped = 0;
    for (const Episode& episode : episodes) {
        const std::optional<fs::path> transcript = locator_->transcriptFile(episode, roots);
        if (!transcript) {
            ++skipped;
            continue;
        }
        indexTranscript(episode, *transcript, indexed, skipped);
    }
    markDone(store_, kTranscriptIndexDoneKey);
    Log::info(kComponent, "Maintenance: one-time transcript FTS backfill complete",
              {{"candidates", std::to_string(episodes.size())},
               {"indexed", std::to_string(indexed)},
               {"skipped", std::to_string(skipped)}});
}

void MaintenanceRunner::indexTranscript(const Episode& episode, const fs::path& transcript, std::int64_t& indexed,
                                        std::int64_t& skipped) const {
    const std::optional<std::string> markdown = readText(transcript);
    if (!markdown) {
        ++skipped;
        return;
    }
    fs::path srtPath = transcript;
    srtPath.replace_extension(".srt");
    const std::optional<std::string> srt = readText(srtPath);
    const std::string content = srt && !srt->empty() ? TranscriptFormat::srtToPlainText(*srt)
                                                     : TranscriptFormat::txtFromMarkdown(*markdown);
    try {
        store_.searchIndex().indexTranscript(episode.guid, episode.showSlug, episode.title, content);
        ++indexed;
    } catch (const std::exception& error) {
        Log::error(kComponent, "Maintenance: transcript FTS backfill index failed",
                   {{"guid", episode.guid}, {"error", LogRedaction::errorLogText(error)}});
        ++skipped;
    }
}

}  // namespace quillary
