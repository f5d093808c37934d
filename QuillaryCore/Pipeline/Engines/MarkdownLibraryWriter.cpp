#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <unistd.h>

#include <fmt/format.h>
#include <unicode/utf8.h>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/Transcription/FrontMatterValue.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"
#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

constexpr size_t kFrontMatterProbeBytes = 4096;

bool isValidUTF8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string errnoText(const std::string& what, const fs::path& path, int error) {
    return fmt::format("could not {} {}: {}", what, path.string(), std::strerror(error));
}

// Writes every byte and flushes it to the disk before the caller renames.
void writeFileDurably(const fs::path& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(errnoText("create", path, errno));
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            throw std::runtime_error(errnoText("write", path, error));
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        throw std::runtime_error(errnoText("flush", path, error));
    }
    if (::close(fd) != 0) throw std::runtime_error(errnoText("close", path, errno));
}

bool hasSpeakers(const std::vector<TranscriptionSegment>& segments) {
    return std::any_of(segments.begin(), segments.end(), [](const auto& s) { return s.speaker.has_value(); });
}

// The owner recorded in an existing transcript's front matter: the guid of
// the podcast form, else the source address of the YouTube form.
struct RecordedOwner {
    std::optional<std::string> guid;
    std::optional<std::string> sourceURL;
};

RecordedOwner recordedOwner(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(kFrontMatterProbeBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    RecordedOwner owner;
    if (!head.starts_with("---\n")) return owner;
    for (const std::string& line : StringPieces::split(head.substr(4), "\n")) {
        if (line == "---") break;
        if (line.starts_with("guid: ")) owner.guid = FrontMatterValue::read(line.substr(6));
        if (line.starts_with("source_url: ")) owner.sourceURL = FrontMatterValue::read(line.substr(12));
    }
    return owner;
}

bool belongsToAnotherEpisode(const fs::path& file, const Episode& episode) {
    std::error_code error;
    if (!fs::exists(file, error)) return false;
    RecordedOwner owner = recordedOwner(file);
    if (owner.guid) return *owner.guid != episode.guid;
    if (owner.sourceURL) return *owner.sourceURL != episode.mp3Url;
    return false;  // an owner we cannot tell is replaced, as before
}

std::string guidSuffix(const std::string& guid) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a: stable across runs and builds
    for (unsigned char c : guid) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return fmt::format("{:08x}", static_cast<std::uint32_t>(hash ^ (hash >> 32)));
}

struct SRTPair {
    std::string plain;
    std::string withSpeakers;
};

SRTPair buildSRTs(const std::optional<TranscriptionResult>& transcript, bool speakers) {
    if (!transcript) return {};
    if (transcript->segments.empty()) {
        std::string single = "1\n00:00:00,000 --> 00:00:01,000\n" + transcript->text + "\n\n";
        return {single, single};
    }
    std::string plain = SusurrantTranscriptionEngine::buildSRT(transcript->segments);
    return {plain, speakers ? MarkdownLibraryWriter::buildSRTWithSpeakers(transcript->segments) : plain};
}

std::string podcastMarkdown(const Episode& episode, const MarkdownLibraryWriter::KeyValuePairs& enrichment,
                            const std::string& backlink, const std::string& speakerBody) {
    std::map<std::string, std::string> meta = {{"guid", episode.guid},
                                               {"show_slug", episode.showSlug},
                                               {"title", episode.title},
                                               {"pub_date", episode.pubDate},
                                               {"mp3_url", episode.mp3Url}};
    return TranscriptFormat::frontmatter(meta, std::nullopt, episode.detectedLanguage, std::string(), enrichment) +
           backlink + TranscriptFormat::banner(episode.pubDate, std::chrono::system_clock::now()) + speakerBody +
           "\n";
}

std::string youtubeMarkdown(const Episode& episode, const MarkdownLibraryWriter::KeyValuePairs& enrichment,
                            const std::string& backlink, const std::string& plainBody, const std::string& speakerBody,
                            bool speakers) {
    std::vector<std::string> header = {"---", "show_slug: " + FrontMatterValue::plainOrQuoted(episode.showSlug),
                                       "title: " + FrontMatterValue::plainOrQuoted(episode.title), "source: youtube"};
    for (const auto& [key, value] : enrichment) {
        header.push_back(key + ": " + FrontMatterValue::plainOrQuotedScalar(value));
    }
    header.push_back("---");
    std::vector<std::string> body;
    std::string bannerText = TranscriptFormat::banner(episode.pubDate, std::chrono::system_clock::now());
    while (!bannerText.empty() && bannerText.back() == '\n') bannerText.pop_back();
    if (!bannerText.empty()) body.push_back(bannerText);
    body.push_back(plainBody);
    std::string text = StringPieces::join(header, "\n") + "\n\n" + StringPieces::join(body, "\n") + "\n";
    if (speakers) {
        if (size_t found = text.rfind(plainBody + "\n"); found != std::string::npos) {
            text.replace(found, plainBody.size() + 1, speakerBody + "\n");
        }
    }
    if (size_t end = text.find("---\n\n"); end != std::string::npos) {
        text.insert(end + 5, backlink);
    } else {
        text = backlink + text;
    }
    return text;
}

void logSidecar(const std::string& message, const fs::path& dest, size_t segments) {
    Log::debug("Library", message, {{"dest", dest.string()}, {"segments", std::to_string(segments)}});
}

}  // namespace

MarkdownLibraryWriter::MarkdownLibraryWriter(fs::path outputRoot, Sidecars sidecars, std::vector<fs::path> exportRoots)
    : outputRoot(std::move(outputRoot)), sidecars(sidecars), exportRoots(std::move(exportRoots)) {}

fs::path MarkdownLibraryWriter::write(const Episode& episode, const std::optional<TranscriptionResult>& transcript,
                                      const std::optional<std::string>& ocrText,
                                      const std::optional<fs::path>& /*mediaPath*/) const {
    if (isImagePost(episode)) return writeInstagramPost(episode, ocrText);
    return writePodcastTranscript(episode, transcript);
}

bool MarkdownLibraryWriter::isImagePost(const Episode& episode) {
    if (episode.mediaType == "image") return true;
    if (episode.mediaType == "video") return false;
    return episode.igKind == "post" || episode.igKind == "story";
}


std::string MarkdownLibraryWriter::makeSlug(const Episode& episode) {
    std::string slug = URLSessionDownloader::makeSlug(episode.guid);
    return slug.empty() ? TextNormalization::safePathSegment(episode.guid) : slug;
}

std::string MarkdownLibraryWriter::fileSlug(const Episode& episode, const fs::path& showFolder) {
    std::string slug = makeSlug(episode);
    if (!belongsToAnotherEpisode(showFolder / (slug + ".md"), episode)) return slug;
    return slug + "-" + guidSuffix(episode.guid);
}

MarkdownLibraryWriter::KeyValuePairs MarkdownLibraryWriter::obsidianEnrichment(const Episode& episode,
                                                                               bool includeSourceURL) {
    KeyValuePairs pairs;
    if (episode.transcriptOrigin && !episode.transcriptOrigin->empty()) {
        pairs.emplace_back("transcript_origin", *episode.transcriptOrigin);
    }
    if (episode.durationSec) pairs.emplace_back("duration_sec", *episode.durationSec);
    if (episode.wordCount) pairs.emplace_back("word_count", *episode.wordCount);
    if (includeSourceURL && !episode.mp3Url.empty()) pairs.emplace_back("source_url", episode.mp3Url);
    return pairs;
}

fs::path MarkdownLibraryWriter::writePodcastTranscript(const Episode& episode,
                                                       const std::optional<TranscriptionResult>& transcript) const {
    const std::string showFolderName = TextNormalization::slugify(episode.showSlug);
    const fs::path showFolder = outputRoot / showFolderName;
    fs::create_directories(showFolder);
    const std::string slug = fileSlug(episode, showFolder);

    const std::vector<TranscriptionSegment> segments = transcript ? transcript->segments : std::vector<TranscriptionSegment>{};
    const bool speakers = hasSpeakers(segments);
    const SRTPair srt = buildSRTs(transcript, speakers);
    const bool youtube = YouTubeLinkRules::isVideoPageURL(episode.mp3Url);
    const KeyValuePairs enrichment = obsidianEnrichment(episode, youtube);
    const std::string backlink = "> [[" + episode.showSlug + "]]\n\n";
    const std::string plainBody = TranscriptFormat::srtToPlainText(srt.plain);
    const std::string speakerBody = annotateBodyWithSpeakers(plainBody, segments);

    const std::string markdown = youtube ? youtubeMarkdown(episode, enrichment, backlink, plainBody, speakerBody, speakers)
                                         : podcastMarkdown(episode, enrichment, backlink, speakerBody);
    const fs::path markdownURL = showFolder / (slug + ".md");
    atomicWrite(markdown, markdownURL);

    auto sidecar = [&](const std::string& suffix) { return showFolder / (slug + suffix); };
    if (sidecars.srt && !srt.withSpeakers.empty()) atomicWrite(srt.withSpeakers, sidecar(".srt"));
    if (auto entries = speakerSidecar(segments)) {
        atomicWrite(encodeSpeakerSidecar(*entries), sidecar(".speakers.json"));
        logSidecar("Diarization: wrote speakers sidecar", sidecar(".speakers.json"), entries->size());
    }
    if (transcript) {
        const std::string textBody = plainBody.empty() ? transcript->text : plainBody;
        if (sidecars.txt) atomicWrite(textBody + "\n", sidecar(".txt"));
        if (sidecars.html) {
            atomicWrite(TranscriptFormat::renderEpisodeHTML(episode.title, episode.showSlug, episode.pubDate, textBody),
                        sidecar(".html"));
        }
        if (sidecars.vtt) {
            atomicWrite(TranscriptFormat::vttFromSegments(segments), sidecar(".vtt"));
            logSidecar("Library: wrote .vtt sidecar", sidecar(".vtt"), segments.size());
        }
        if (sidecars.csv) {
            atomicWrite(TranscriptFormat::csvFromSegments(segments), sidecar(".csv"));
            logSidecar("Library: wrote .csv sidecar", sidecar(".csv"), segments.size());
        }
        if (sidecars.okf) {
            const std::string source(rawValue(youtube ? ShowSourceKind::youtube : ShowSourceKind::podcast));
            atomicWrite(renderOKF(episode, source, segments, speakers, transcript->text), sidecar(".okf.md"));
        }
    }
    mirrorToExportRoots(markdown, showFolderName, slug + ".md");
    return markdownURL;
}

void MarkdownLibraryWriter::atomicWrite(const std::string& content, const fs::path& target) {
    if (!isValidUTF8(content)) throw PipelineError::permanent("Failed to encode content as UTF-8");
    fs::path temporary = target;
    temporary += ".part";
    try {
        writeFileDurably(temporary, content);
        fs::rename(temporary, target);
    } catch (const std::exception& error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw PipelineError::transient(std::string("Disk write failed: ") + error.what());
    }
}

void MarkdownLibraryWriter::mirrorToExportRoots(const std::string& content, const std::string& showSegment,
                                                const std::string& filename) const {
    for (const fs::path& root : exportRoots) {
        const fs::path destination = root / showSegment / filename;
        try {
            fs::create_directories(root / showSegment);
            atomicWrite(content, destination);
            Log::debug("Export", "Knowledge-Hub: exported transcript", {{"dest", destination.string()}});
        } catch (const std::exception& error) {
            Log::warn("Export", "Knowledge-Hub: export failed (skipped)",
                      {{"dest", destination.string()}, {"error", LogRedaction::errorLogText(error)}});
        }
    }
}

}  // namespace quillary
