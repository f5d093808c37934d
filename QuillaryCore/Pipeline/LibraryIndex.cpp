#include "QuillaryCore/Pipeline/LibraryIndex.hpp"

#include <array>
#include <fstream>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/Transcription/FrontMatterValue.hpp"

namespace quillary {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kFrontmatterWindow = 2048;
constexpr std::array<const char*, 3> kKeys = {"guid", "title", "transcribed_at"};

// A multi-byte character cut by the window is dropped, not the whole text.
std::string validPrefix(std::string bytes) {
    std::size_t cut = bytes.size();
    std::size_t back = 0;
    while (back < 4 && cut > back && (static_cast<unsigned char>(bytes[cut - 1 - back]) & 0xC0) == 0x80) ++back;
    if (cut > back && static_cast<unsigned char>(bytes[cut - 1 - back]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(bytes[cut - 1 - back]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (back + 1 < length) bytes.resize(cut - 1 - back);
    }
    return bytes;
}

struct Candidate {
    std::string stem;
    fs::path file;
};

std::vector<Candidate> markdownCandidates(const fs::path& folder) {
    std::vector<Candidate> candidates;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return candidates;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.') || name == "index.md" || entry.path().extension() != ".md") continue;
        candidates.push_back({entry.path().stem().string(), entry.path()});
    }
    return candidates;
}

bool hasStoredPath(const Episode& episode) { return episode.transcriptPath && !episode.transcriptPath->empty(); }

bool storedPathExists(const Episode& episode) {
    std::error_code error;
    return hasStoredPath(episode) && fs::exists(fs::path(*episode.transcriptPath), error);
}

// None for a title of only punctuation, symbols or blanks: such a title
// would match every other such title.
std::optional<std::string> titleKey(const std::string& title) {
    std::string key = LibraryIndex::normalizedTitle(title);
    if (key.empty()) return std::nullopt;
    return key;
}

std::optional<std::string> episodeTitleKey(const Episode& episode) { return titleKey(episode.title); }

// None as well when the front matter names a guid: that file belongs to that
// episode, found by its guid or not at all.
std::optional<std::string> fileTitleKey(const LibraryIndex::Frontmatter& matter) {
    if (matter.contains("guid")) return std::nullopt;
    const auto title = matter.find("title");
    return title == matter.end() ? std::nullopt : titleKey(title->second);
}

bool frontmatterNames(const LibraryIndex::Frontmatter& matter, const Episode& episode) {
    if (auto guid = matter.find("guid"); guid != matter.end() && guid->second == episode.guid) return true;
    const std::optional<std::string> fileKey = fileTitleKey(matter);
    return fileKey && fileKey == episodeTitleKey(episode);
}

fs::path showFolder(const fs::path& root, const std::string& showSlug) {
    return root / TextNormalization::slugify(showSlug);
}

using FileByKey = std::unordered_map<std::string, fs::path>;

// Stem to file of every Markdown candidate in each folder directly under
// the root, by folder name.
using FileLookup = std::map<std::string, FileByKey>;

FileLookup buildFileLookup(const fs::path& root) {
    FileLookup lookup;
    std::error_code error;
    if (!fs::exists(root, error)) return lookup;
    fs::directory_iterator entries(root, error);
    if (error) return lookup;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.') || !entry.is_directory(error)) continue;
        FileByKey& byStem = lookup[name];
        for (const Candidate& candidate : markdownCandidates(entry.path())) byStem[candidate.stem] = candidate.file;
    }
    return lookup;
}

struct FrontmatterLookups {
    FileByKey byGuid;
    // Folder name, then title key.
    std::map<std::string, FileByKey> byTitle;
};

FrontmatterLookups buildFrontmatterLookups(const FileLookup& files) {
    FrontmatterLookups lookups;
    for (const auto& [folder, byStem] : files) {
        for (const auto& [stem, file] : byStem) {
            const LibraryIndex::Frontmatter matter = LibraryIndex::extractFrontmatter(file);
            if (auto guid = matter.find("guid"); guid != matter.end()) lookups.byGuid[guid->second] = file;
            if (auto key = fileTitleKey(matter)) lookups.byTitle[folder][*key] = file;
        }
    }
    return lookups;
}

const fs::path* fileAt(const FileByKey& files, const std::string& key) {
    const auto hit = files.find(key);
    return hit == files.end() ? nullptr : &hit->second;
}

std::optional<fs::path> indexedFile(const Episode& episode, const FileLookup& files, const FrontmatterLookups& lookups) {
    const auto folder = files.find(episode.showSlug);
    if (folder != files.end()) {
        if (const fs::path* file = fileAt(folder->second, MarkdownLibraryWriter::makeSlug(episode))) return *file;
    }
    if (const fs::path* file = fileAt(lookups.byGuid, episode.guid)) return *file;
    if (storedPathExists(episode)) return fs::path(*episode.transcriptPath);
    const auto titled = lookups.byTitle.find(episode.showSlug);
    const std::optional<std::string> key = episodeTitleKey(episode);
    if (titled != lookups.byTitle.end() && key) {
        if (const fs::path* file = fileAt(titled->second, *key)) return *file;
    }
    return std::nullopt;
}

}  // namespace

LibraryIndex::LibraryIndex(fs::path outputRoot, std::vector<Episode> episodes)
    : outputRoot(std::move(outputRoot)), episodes(std::move(episodes)) {}

LibraryIndex LibraryIndex::load(const Settings& settings, StateReader& reader) {
    return LibraryIndex(Paths::expandingTilde(settings.outputRoot), reader.allEpisodes());
}

std::vector<IndexedEpisode> LibraryIndex::indexedEpisodes() const {
    const FileLookup files = buildFileLookup(outputRoot);
    const FrontmatterLookups lookups = buildFrontmatterLookups(files);
    std::vector<IndexedEpisode> indexed;
    indexed.reserve(episodes.size());
    for (const Episode& episode : episodes) indexed.push_back({episode, indexedFile(episode, files, lookups)});
    return indexed;
}

std::map<std::string, std::vector<IndexedEpisode>> LibraryIndex::episodesByShow() const {
    std::map<std::string, std::vector<IndexedEpisode>> byShow;
    for (IndexedEpisode& indexed : indexedEpisodes()) byShow[indexed.episode.showSlug].push_back(std::move(indexed));
    return byShow;
}

std::optional<fs::path> LibraryIndex::resolveTranscriptURL(const Episode& episode, const fs::path& root) {
    if (storedPathExists(episode)) return fs::path(*episode.transcriptPath);
    const std::vector<Candidate> candidates = markdownCandidates(showFolder(root, episode.showSlug));
    const std::string slug = MarkdownLibraryWriter::makeSlug(episode);
    for (const Candidate& candidate : candidates) {
        if (candidate.stem == slug) return candidate.file;
    }
    for (const Candidate& candidate : candidates) {
        if (frontmatterNames(extractFrontmatter(candidate.file), episode)) return candidate.file;
    }
    return std::nullopt;
}

std::optional<LibraryIndex::FoundTranscript> LibraryIndex::resolveTranscriptURL(
    const Episode& episode, const std::vector<fs::path>& candidateRoots) {
    for (const fs::path& root : candidateRoots) {
        if (std::optional<fs::path> file = resolveTranscriptURL(episode, root)) return FoundTranscript{*file, root};
    }
    return std::nullopt;
}

std::string LibraryIndex::normalizedTitle(const std::string& title) {
    std::string kept;
    for (char32_t c : platform::unicode::scalars(platform::unicode::lowercased(title))) {
        if (platform::unicode::isLetterScalar(c) || platform::unicode::isNumberScalar(c)) {
            platform::unicode::appendUTF8(kept, c);
        }
    }
    return kept;
}

LibraryIndex::Frontmatter LibraryIndex::extractFrontmatter(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string bytes(kFrontmatterWindow, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return {};
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const std::string text = validPrefix(std::move(bytes));
    if (!text.starts_with("---")) return {};
    Frontmatter found;
    bool inBlock = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = platform::unicode::trimmingWhitespace(text.substr(start, end - start));
        start = end + 1;
        if (line == "---") {
            if (inBlock) break;
            inBlock = true;
            continue;
        }
        if (!inBlock) continue;
        for (const char* key : kKeys) {
            const std::string prefix = std::string(key) + ":";
            if (!line.starts_with(prefix)) continue;
            // Read as the writer wrote it: escapes undone, quotes inside the value kept.
            const std::string written = platform::unicode::trimmingWhitespace(line.substr(prefix.size()));
            const std::optional<std::string> value = FrontMatterValue::read(written);
            if (value && !value->empty()) found[key] = *value;
            break;
        }
    }
    return found;
}

std::map<std::string, fs::path> LibraryIndex::resolveTranscriptURLs(const std::vector<Episode>& episodes,
                                                                    const std::vector<fs::path>& candidateRoots,
                                                                    const Progress& onProgress,
                                                                    const FrontmatterReader& readFrontmatter,
                                                                    bool scanFallback) {
    const auto total = static_cast<std::int64_t>(episodes.size());
    std::int64_t done = 0;
    auto step = [&](std::int64_t count) {
        done += count;
        if (onProgress) onProgress(done, total);
    };
    std::map<std::string, fs::path> result;
    std::map<std::string, std::vector<const Episode*>> pendingByShow;
    for (const Episode& episode : episodes) {
        if (hasStoredPath(episode)) {
            result[episode.guid] = fs::path(*episode.transcriptPath);
            step(1);
        } else {
            pendingByShow[episode.showSlug].push_back(&episode);
        }
    }
    if (!scanFallback) return result;
    for (auto& [showSlug, remaining] : pendingByShow) {
        for (const fs::path& root : candidateRoots) {
            if (remaining.empty()) break;
            const std::vector<Candidate> candidates = markdownCandidates(showFolder(root, showSlug));
            if (candidates.empty()) continue;
            FileByKey byStem(candidates.size());
            for (const Candidate& candidate : candidates) byStem[candidate.stem] = candidate.file;
            std::vector<const Episode*> unmatched;
            for (const Episode* episode : remaining) {
                const auto hit = byStem.find(MarkdownLibraryWriter::makeSlug(*episode));
                if (hit == byStem.end()) {
                    unmatched.push_back(episode);
                    continue;
                }
                result[episode->guid] = hit->second;
                step(1);
            }
            if (!unmatched.empty()) {
                FileByKey byGuid;
                FileByKey byTitle;
                for (const Candidate& candidate : candidates) {
                    const Frontmatter matter = readFrontmatter ? readFrontmatter(candidate.file) : Frontmatter{};
                    if (auto guid = matter.find("guid"); guid != matter.end()) byGuid[guid->second] = candidate.file;
                    if (auto key = fileTitleKey(matter)) byTitle[*key] = candidate.file;
                }
                std::vector<const Episode*> stillUnmatched;
                for (const Episode* episode : unmatched) {
                    const fs::path* file = fileAt(byGuid, episode->guid);
                    const std::optional<std::string> key = episodeTitleKey(*episode);
                    if (file == nullptr && key) file = fileAt(byTitle, *key);
                    if (file == nullptr) {
                        stillUnmatched.push_back(episode);
                        continue;
                    }
                    result[episode->guid] = *file;
                    step(1);
                }
                unmatched = std::move(stillUnmatched);
            }
            remaining = std::move(unmatched);
        }
        if (!remaining.empty()) step(static_cast<std::int64_t>(remaining.size()));
    }
    return result;
}

}  // namespace quillary
