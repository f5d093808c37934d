#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// How a transcript was made: from a caption track, by a speech engine, or by
// text recognition on an image post. Stored as one short text in
// `episodes.transcript_origin` and shown to the user as a label.
struct TranscriptOrigin {
    enum class Method { captions, asr, ocr };
    enum class CaptionKind { automatic, manual };  // raw values "auto", "manual"

    Method method = Method::asr;
    std::optional<CaptionKind> captionKind;
    std::optional<std::string> engine;
    std::optional<std::string> model;
    std::optional<bool> fastMode;

    static TranscriptOrigin captions(CaptionKind kind);
    static TranscriptOrigin ocr();
    static TranscriptOrigin asr(std::string engine, std::string model, bool fastMode);
    static TranscriptOrigin whisper(std::string model, bool fastMode);

    std::string storageString() const;
    static std::optional<TranscriptOrigin> parse(const std::optional<std::string>& text);
    std::string displayLabel() const;

    bool operator==(const TranscriptOrigin&) const = default;
};

std::string_view rawValue(TranscriptOrigin::Method method);
std::string_view rawValue(TranscriptOrigin::CaptionKind kind);
std::optional<TranscriptOrigin::Method> methodFromRawValue(std::string_view text);
std::optional<TranscriptOrigin::CaptionKind> captionKindFromRawValue(std::string_view text);

}  // namespace quillary
