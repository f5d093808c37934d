#include "QuillaryCore/Transcription/TranscriptOrigin.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary {
namespace {

constexpr std::string_view kSeparator = " \u00B7 ";

std::vector<std::string> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, found - start));
        start = found + 1;
    }
}

bool anyPieceIsFast(const std::vector<std::string>& pieces) {
    return std::find(pieces.begin(), pieces.end(), "fast") != pieces.end();
}

std::string engineDisplayName(const std::string& engine) {
    std::string lower = platform::unicode::lowercased(engine);
    if (lower == "whisper" || lower == "susurrant") return "Whisper";
    if (lower == "qwen3-asr" || lower == "qwen") return "Qwen3-ASR";
    if (lower == "parakeet") return "Parakeet";
    if (lower.empty()) return "Speech-to-text";
    return engine;
}

std::string modelWithoutVendorPrefix(const std::string& model) {
    constexpr std::array<std::string_view, 3> prefixes = {"openai_whisper-", "openai/whisper-", "whisper-"};
    for (std::string_view prefix : prefixes) {
        if (model.starts_with(prefix)) return model.substr(prefix.size());
    }
    return model;
}

}  // namespace

std::string_view rawValue(TranscriptOrigin::Method method) {
    switch (method) {
        case TranscriptOrigin::Method::captions: return "captions";
        case TranscriptOrigin::Method::asr: return "asr";
        case TranscriptOrigin::Method::ocr: return "ocr";
    }
    return "asr";
}

std::string_view rawValue(TranscriptOrigin::CaptionKind kind) {
    return kind == TranscriptOrigin::CaptionKind::manual ? "manual" : "auto";
}

std::optional<TranscriptOrigin::Method> methodFromRawValue(std::string_view text) {
    if (text == "captions") return TranscriptOrigin::Method::captions;
    if (text == "asr") return TranscriptOrigin::Method::asr;
    if (text == "ocr") return TranscriptOrigin::Method::ocr;
    return std::nullopt;
}

std::optional<TranscriptOrigin::CaptionKind> captionKindFromRawValue(std::string_view text) {
    if (text == "auto") return TranscriptOrigin::CaptionKind::automatic;
    if (text == "manual") return TranscriptOrigin::CaptionKind::manual;
    return std::nullopt;
}

TranscriptOrigin TranscriptOrigin::captions(CaptionKind kind) {
    return TranscriptOrigin{Method::captions, kind, std::nullopt, std::nullopt, std::nullopt};
}

TranscriptOrigin TranscriptOrigin::ocr() { return TranscriptOrigin{Method::ocr, std::nullopt, std::nullopt, std::nullopt, std::nullopt}; }

TranscriptOrigin TranscriptOrigin::asr(std::string engine, std::string model, bool fastMode) {
    return TranscriptOrigin{Method::asr, std::nullopt, std::move(engine), std::move(model), fastMode};
}

TranscriptOrigin TranscriptOrigin::whisper(std::string model, bool fastMode) {
    return asr("whisper", std::move(model), fastMode);
}

std::string TranscriptOrigin::storageString() const {
    switch (method) {
        case Method::captions:
            return captionKind == CaptionKind::manual ? "captions:manual" : "captions:auto";
        case Method::asr: {
            std::string text = "asr:" + engine.value_or("") + ":" + model.value_or("");
            if (fastMode.value_or(false)) text += ":fast";
            return text;
        }
        case Method::ocr: return "ocr";
    }
    return "ocr";
}

std::optional<TranscriptOrigin> TranscriptOrigin::parse(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::vector<std::string> pieces = splitKeepingEmpty(*text, ':');
    const std::string& head = pieces[0];
    auto piece = [&](size_t index) { return index < pieces.size() ? pieces[index] : std::string(); };
    if (head == "captions") {
        return captions(pieces.size() > 1 && pieces[1] == "manual" ? CaptionKind::manual : CaptionKind::automatic);
    }
    if (head == "asr") return asr(piece(1), piece(2), anyPieceIsFast(pieces));
    if (head == "whisper") return asr("whisper", piece(1), anyPieceIsFast(pieces));
    if (head == "ocr") return ocr();
    return std::nullopt;
}

std::string TranscriptOrigin::displayLabel() const {
    switch (method) {
        case Method::captions:
            return captionKind == CaptionKind::manual ? "Captions \u00B7 author-provided" : "Captions \u00B7 auto-generated";
        case Method::ocr: return "Image OCR \u00B7 Tesseract";
        case Method::asr: break;
    }
    std::string label = engineDisplayName(engine.value_or(""));
    if (model && !model->empty()) {
        label += kSeparator;
        label += modelWithoutVendorPrefix(*model);
    }
    if (fastMode.value_or(false)) {
        label += kSeparator;
        label += "fast";
    }
    return label;
}

}  // namespace quillary
