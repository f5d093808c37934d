#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QuillaryCore/Tools/Timeout.hpp"
#include "QuillaryCore/Transcription/SharedLoad.hpp"
#include "QuillaryCore/Transcription/Transcriber.hpp"
#include "QuillaryQwen/QwenModelSource.hpp"

namespace quillary::qwen {

// The Qwen3-ASR recognizer behind the pipeline's Transcriber: decodes the
// episode to 16 kHz mono, loads the model once under the model-load time-out
// (shared by every caller that arrives meanwhile; a failed load is tried
// again by the next call), recognises the whole recording and, with forced
// alignment on, times its words into caption-sized segments. Without
// alignment, or when the aligner cannot help, the text is one segment.
// Safe from several threads: recognition and alignment each run one call at
// a time. Loaded models stay loaded for the life of the object.
class QwenTranscriber : public Transcriber {
public:
    static constexpr const char* engine = "qwen3-asr";
    static constexpr std::int64_t sampleRate = 16000;

    QwenTranscriber(std::string modelId, bool forcedAlign, std::string alignerModelId,
                    std::shared_ptr<const QwenModelSource> source = QwenModelSource::standard(),
                    double loadTimeoutSeconds = modelLoadTimeoutSeconds);

    // The repository of a settings variant ("1.7B-4bit", "0.6B-8bit",
    // "1.7B-8bit"); anything else gives the large model.
    static std::string modelIdForVariant(const std::string& variant);
    // "Brennholt/Qwen3-ASR-1.7B-MLX-8bit" → "1.7B-8bit".
    static std::string shortTag(const std::string& modelId);
    // The aligner's language name for a code's first piece; "English" for
    // no code and for languages the table does not know.
    static std::string alignerLanguageName(const std::optional<std::string>& code);
    // The file's audio at `rate`, channels averaged, decoded and converted
    // block by block so only the result is held. Throws the reader's errors,
    // QwenTranscriberError (audioFormat) and CancelledError between blocks.
    static std::vector<float> loadMonoSamples(const std::filesystem::path& url, std::int64_t rate,
                                              std::stop_token stop = {});

    const std::string& modelId() const { return modelId_; }
    const std::string& modelTag() const { return modelTag_; }

    // Whether the recognizer is loaded; the aligner does not count.
    bool isWarm() override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const Progress& progress, std::stop_token stop) override;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const std::optional<TranscriptionContext>& context, const Progress& progress,
                                   std::stop_token stop) override;

private:
    std::shared_ptr<qwen3asr::Qwen3ASRModel> loadedModel(const QwenModelSource::Progress& progress,
                                                         std::stop_token stop);
    std::shared_ptr<qwen3asr::Qwen3ASRModel> loadModelNow(const QwenModelSource::Progress& progress,
                                                          std::stop_token stop) const;
    void logLoadTimedOut(double elapsedSeconds) const;
    std::shared_ptr<qwen3asr::Qwen3ForcedAligner> loadedAligner(std::stop_token stop);
    std::string recognise(qwen3asr::Qwen3ASRModel& model, const std::vector<float>& samples,
                          const std::optional<std::string>& language, std::stop_token stop);
    std::vector<TranscriptionSegment> segments(const std::vector<float>& samples, const std::string& text,
                                               const std::optional<std::string>& language, std::stop_token stop);
    std::optional<std::vector<TranscriptionSegment>> alignedSegments(const std::vector<float>& samples,
                                                                     const std::string& text,
                                                                     const std::optional<std::string>& language,
                                                                     std::stop_token stop);
    TranscriptionResult result(std::string text, std::vector<TranscriptionSegment> segments,
                               const std::optional<std::string>& language) const;

    const std::string modelId_;
    const std::string modelTag_;
    const bool forcedAlign_;
    const std::string alignerModelId_;
    const std::shared_ptr<const QwenModelSource> source_;
    const double loadTimeoutSeconds_;
    SharedLoad<qwen3asr::Qwen3ASRModel> model_;
    SharedLoad<qwen3asr::Qwen3ForcedAligner> aligner_;
    // The package's models take one call at a time.
    std::mutex recognition_;
    std::mutex alignment_;
};

}  // namespace quillary::qwen
