#include "QuillaryCore/Pipeline/LibraryIndex.hpp"

#include <array>
#include <fstream>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/Transcription/FrontMatterValue.hpp"

namespace quillary {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kFrontmatterWindow = 2048;
constexpr std::array<const char*, 3> kKeys = {"guid", "title", "transcribed_at"};

// The tab and the space separators (Zs); line ends, a carriage return included, stay.
bool isBlankOrTab(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string trimBlanks(const std::string& text) {
    std::u32string s = platform::unicode::scalars(text);
    std::size_t start = 0;
    std::size_t end = s.size();
    while (start < end && isBlankOrTab(s[start])) ++start;
    while (end > start && isBlankOrTab(s[end - 1])) --end;
    return platform::unicode::utf8(std::u32string_view(s).substr(start, end - start));
}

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

}  // namespace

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
        const std::string line = trimBlanks(text.substr(start, end - start));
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
            const std::optional<std::string> value = FrontMatterValue::read(trimBlanks(line.substr(prefix.size())));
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
            const std::vector<Candidate> candidates = markdownCandidates(root / TextNormalization::slugify(showSlug));
            if (candidates.empty()) continue;
            std::unordered_map<std::string, fs::path> byStem(candidates.size());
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
                std::unordered_map<std::string, fs::path> byGuid;
                std::unordered_map<std::string, fs::path> byTitle;
                for (const Candidate& candidate : candidates) {
                    const Frontmatter matter = readFrontmatter ? readFrontmatter(candidate.file) : Frontmatter{};
                    if (auto guid = matter.find("guid"); guid != matter.end()) byGuid[guid->second] = candidate.file;
                    if (auto title = matter.find("title"); title != matter.end()) {
                        byTitle[normalizedTitle(title->second)] = candidate.file;
                    }
                }
                std::vector<const Episode*> stillUnmatched;
                for (const Episode* episode : unmatched) {
                    auto hit = byGuid.find(episode->guid);
                    const fs::path* file = hit == byGuid.end() ? nullptr : &hit->second;
                    if (file == nullptr) {
                        auto titled = byTitle.find(normalizedTitle(episode->title));
                        if (titled != byTitle.end()) file = &titled->second;
                    }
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
