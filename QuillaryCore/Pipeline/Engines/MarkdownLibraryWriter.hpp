#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QuillaryCore/Pipeline/Engines/Sidecars.hpp"
#include "QuillaryCore/Pipeline/Engines/SpeakerSidecarEntry.hpp"
#include "QuillaryCore/Pipeline/LibraryWriter.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

namespace quillary {

// Files transcripts into the output folder: one Markdown file per episode in
// a folder per show, the sidecars that are switched on, a speaker sidecar
// whenever speakers were labelled, and a copy of the Markdown file under
// every export root. Instagram image posts get one note per post instead.
// Every file is replaced atomically through "<target>.part".
struct MarkdownLibraryWriter : LibraryWriter {
    using KeyValuePairs = TranscriptFormat::KeyValuePairs;

    std::filesystem::path outputRoot;
    Sidecars sidecars;
    std::vector<std::filesystem::path> exportRoots;

    MarkdownLibraryWriter(std::filesystem::path outputRoot, Sidecars sidecars,
                          std::vector<std::filesystem::path> exportRoots);

    // Throws the file system's error when a folder cannot be made and a
    // PipelineError when a file cannot be written.
    std::filesystem::path write(const Episode& episode, const std::optional<TranscriptionResult>& transcript,
                                const std::optional<std::string>& ocrText,
                                const std::optional<std::filesystem::path>& mediaPath) const override;
    std::filesystem::path writePodcastTranscript(const Episode& episode,
                                                 const std::optional<TranscriptionResult>& transcript) const;
    std::filesystem::path writeInstagramPost(const Episode& episode, const std::optional<std::string>& ocrText) const;

    // The file-name stem derived from the guid alone, as the transcript
    // locator looks files up.
    static std::string makeSlug(const Episode& episode);
    // makeSlug, unless that file in `showFolder` already holds another
    // episode's transcript; then the stem gets a suffix derived from the guid.
    static std::string fileSlug(const Episode& episode, const std::filesystem::path& showFolder);
    // Origin, duration and word count (kept as numbers), and the source URL
    // when asked for.
    static KeyValuePairs obsidianEnrichment(const Episode& episode, bool includeSourceURL);
    // Throws PipelineError: permanent for text that is not UTF-8, transient
    // ("Disk write failed: …") when the disk refuses; no ".part" is left.
    static void atomicWrite(const std::string& content, const std::filesystem::path& target);
    // Never throws: a failing root is logged and skipped.
    void mirrorToExportRoots(const std::string& content, const std::string& showSegment,
                             const std::string& filename) const;

    // Speaker renderings.
    static std::string annotateBodyWithSpeakers(const std::string& plainBody,
                                                const std::vector<TranscriptionSegment>& segments);
    static std::string buildSRTWithSpeakers(const std::vector<TranscriptionSegment>& segments);
    static std::optional<std::vector<SpeakerSidecarEntry>> speakerSidecar(
        const std::vector<TranscriptionSegment>& segments);
    // Throws PipelineError when a time is not a finite number.
    static std::string encodeSpeakerSidecar(const std::vector<SpeakerSidecarEntry>& entries);
    static std::vector<std::string> speakerLabelsOKF(const std::vector<TranscriptionSegment>& segments);

    // The knowledge-format note.
    static std::string renderOKF(const Episode& episode, const std::string& source,
                                 const std::vector<TranscriptionSegment>& segments, bool hasSpeakers,
                                 const std::string& fallbackText,
                                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    // Image posts take the note route: a "image" media type, or without one an
    // Instagram post or story.
    static bool isImagePost(const Episode& episode);
};

}  // namespace quillary
