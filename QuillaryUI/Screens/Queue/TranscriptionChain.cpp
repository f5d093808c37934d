#include "QuillaryUI/Screens/Queue/TranscriptionChain.hpp"

#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryParakeet/LanguageRoutingTranscriber.hpp"
#include "QuillaryParakeet/ParakeetTranscriber.hpp"
#include "QuillaryParakeet/TidewaterAudioDiarizer.hpp"
#include "QuillaryQwen/FallbackTranscriber.hpp"
#include "QuillaryQwen/QwenTranscriber.hpp"

namespace quillary::ui {
namespace {

// The Whisper place while this build has no Whisper adapter: every episode
// that reaches it fails for good with a text that says what to do.
class UnavailableWhisper : public Transcriber {
public:
    TranscriptionResult transcribe(const std::filesystem::path&, const std::optional<std::string>&,
                                   std::stop_token) override {
        throw PipelineError::permanent(
            "Whisper is not available in this build — choose Parakeet or Qwen3 under Settings → Transcription.");
    }
};

std::shared_ptr<Transcriber> qwenTranscriber(const EngineSettings& settings) {
    return std::make_shared<qwen::QwenTranscriber>(qwen::QwenTranscriber::modelIdForVariant(settings.qwenModel),
                                                   settings.qwenForcedAlign, TranscriptionChain::qwenAlignerModel);
}

}  // namespace

TranscriptionChain::WhisperFactory TranscriptionChain::standardWhisper() {
    return [](const EngineSettings&) { return std::make_shared<UnavailableWhisper>(); };
}

std::shared_ptr<Diarizer> TranscriptionChain::diarizer() { return std::make_shared<parakeet::TidewaterAudioDiarizer>(); }

std::shared_ptr<Transcriber> TranscriptionChain::transcriber(ResolvedEngine engine, const EngineSettings& settings,
                                                             const WhisperFactory& whisper) {
    switch (engine) {
        case ResolvedEngine::whisper: return whisper(settings);
        case ResolvedEngine::parakeet: return std::make_shared<parakeet::ParakeetTranscriber>(parakeetModelTag);
        case ResolvedEngine::qwen: return qwenTranscriber(settings);
    }
    return whisper(settings);
}

std::shared_ptr<Transcriber> TranscriptionChain::build(const TranscriptionChainPlan& plan,
                                                       const EngineSettings& settings, const WhisperFactory& whisper) {
    std::shared_ptr<Transcriber> backup = transcriber(plan.backupTranscriber(), settings, whisper);
    switch (plan.engine) {
        case ResolvedEngine::whisper: return transcriber(ResolvedEngine::whisper, settings, whisper);
        case ResolvedEngine::parakeet: {
            auto parakeet = std::make_shared<parakeet::ParakeetTranscriber>(parakeetModelTag);
            std::weak_ptr<parakeet::ParakeetTranscriber> confidenceOf = parakeet;
            return std::make_shared<parakeet::LanguageRoutingTranscriber>(
                parakeet, backup, minParakeetConfidence, [confidenceOf]() -> std::optional<double> {
                    const auto held = confidenceOf.lock();
                    return held ? held->lastConfidence() : std::nullopt;
                });
        }
        case ResolvedEngine::qwen: return std::make_shared<qwen::FallbackTranscriber>(qwenTranscriber(settings), backup);
    }
    return backup;
}

}  // namespace quillary::ui
