#pragma once

#include <functional>
#include <memory>

#include "QuillaryCore/Pipeline/Diarizer.hpp"
#include "QuillaryCore/Transcription/Transcriber.hpp"
#include "QuillaryUI/Screens/Queue/TranscriptionChainPlan.hpp"

namespace quillary::ui {

// The engine chain of the queue, built from the engine adapters as the plan
// says: Whisper on its own; Parakeet behind the language routing with the
// backup in the Whisper place; Qwen3 inside the fallback transcriber with
// the backup as its fallback. Every engine loads its model on first use.
class TranscriptionChain {
public:
    using WhisperFactory = std::function<std::shared_ptr<Transcriber>(const EngineSettings& settings)>;

    static constexpr const char* parakeetModelTag = "tdt-0.6b-v3";
    static constexpr const char* qwenAlignerModel = "Brennholt/Qwen3-ForcedAligner-0.6B-4bit";
    static constexpr double minParakeetConfidence = 0.55;

    static std::shared_ptr<Transcriber> build(const TranscriptionChainPlan& plan, const EngineSettings& settings,
                                              const WhisperFactory& whisper = standardWhisper());
    static WhisperFactory standardWhisper();
    // The speaker labelling of every production queue.
    static std::shared_ptr<Diarizer> diarizer();

private:
    static std::shared_ptr<Transcriber> transcriber(ResolvedEngine engine, const EngineSettings& settings,
                                                    const WhisperFactory& whisper);
};

}  // namespace quillary::ui
