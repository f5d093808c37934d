#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QuillaryCore/Transcription/FrontMatterValue.hpp"
#include "QuillaryCore/Transcription/TranscriptionResult.hpp"
#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

// The transcript file formats: the Markdown document and its front matter,
// WebVTT, CSV, HTML, and SRT read back. Pure text operations; none fails.
// Every text uses single line feeds.
namespace quillary::TranscriptFormat {

// Extra front-matter lines in order; a number stays a number where the form
// writes plain values.
using KeyValuePairs = std::vector<std::pair<std::string, FrontMatterValue::Scalar>>;
using Clock = std::chrono::system_clock;

// --- Helpers for the Whisper adapter ---
// At least 30 minutes; 90 seconds more per MiB past about 18.7 MiB.
std::int64_t whisperTimeoutSeconds(std::int64_t fileSizeBytes);
// WAV, MP3 (tagged or a bare frame header) and FLAC can be read unconverted.
bool isWhisperNativeAudio(const std::vector<std::uint8_t>& headerBytes);
std::optional<std::string> parseDetectedLanguage(std::string_view engineOutput);

// --- The Markdown document ---
// Values are written as YAML double-quoted scalars (see FrontMatterValue),
// numbers among them.
std::string frontmatter(const std::map<std::string, std::string>& meta,
                        const std::optional<std::map<std::string, std::string>>& engine,
                        const std::optional<std::string>& detectedLanguage,
                        const std::optional<std::string>& transcribedAt, const KeyValuePairs& extra);
// "> [!info] Episode vom …" with a stale warning past 365 days, ending with
// an empty line; empty when the date has no readable yyyy-MM-dd day.
std::string banner(std::string_view pubDate, Clock::time_point now);
// Values plain where YAML reads them back unchanged, else quoted; numbers of
// `extra` plain, so they read back as integers.
std::string renderEpisodeMarkdown(std::string_view showSlug, std::string_view title, std::string_view srtText,
                                  std::string_view source, const std::optional<std::string>& youtubeID,
                                  const std::optional<std::string>& channelID,
                                  const std::optional<std::string>& transcriptSource, std::string_view pubDate,
                                  Clock::time_point now, const KeyValuePairs& extra);
// The spoken lines of an SRT document: no cue numbers, no time lines.
std::string srtToPlainText(std::string_view srt);
// The body of a Markdown transcript without front matter, headings and quotes.
std::string txtFromMarkdown(std::string_view markdown);

// --- Sidecar writers ---
std::string vttFromSegments(const std::vector<TranscriptionSegment>& segments);
std::string csvFromSegments(const std::vector<TranscriptionSegment>& segments);
std::string renderEpisodeHTML(std::string_view title, std::string_view showSlug, std::string_view pubDate,
                              std::string_view body);
std::string htmlEscape(std::string_view text);

// --- Subtitles read back and caption results ---
std::string vttToSRT(std::string_view vtt);
std::vector<TranscriptionSegment> srtToSegments(std::string_view srt);
std::optional<double> parseSRTTimestamp(std::string_view text);
// Merges the rolling, repeated cues of automatic captions.
std::vector<TranscriptionSegment> dedupeCaptionSegments(const std::vector<TranscriptionSegment>& segments);
std::string dedupeCaptionText(std::string_view text);
// None when the track holds no text; the caller adds the captions origin.
std::optional<TranscriptionResult> captionResult(std::string_view vtt, const std::optional<std::string>& language,
                                                 bool isAuto);

}  // namespace quillary::TranscriptFormat
