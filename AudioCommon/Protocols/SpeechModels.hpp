#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AudioCommon/Protocols/SpeechRecords.hpp"

namespace audiocommon {

// One interface per kind of speech model. Models are shared by reference
// (std::shared_ptr); the interfaces never copy them.

class SpeechRecognitionModel {
public:
    virtual ~SpeechRecognitionModel() = default;
    virtual std::int64_t inputSampleRate() const = 0;
    virtual std::string transcribe(const std::vector<float>& audio, std::int64_t sampleRate,
                                   const std::optional<std::string>& language) = 0;
    // By default the transcript alone: no language, confidence 0, no words.
    virtual TranscriptionResult transcribeWithLanguage(const std::vector<float>& audio, std::int64_t sampleRate,
                                                       const std::optional<std::string>& language) {
        return TranscriptionResult{transcribe(audio, sampleRate, language), std::nullopt, 0, std::nullopt};
    }
};

class ForcedAlignmentModel {
public:
    virtual ~ForcedAlignmentModel() = default;
    virtual std::vector<AlignedWord> align(const std::vector<float>& audio, const std::string& text,
                                           std::int64_t sampleRate, const std::optional<std::string>& language) = 0;
};

class StreamingVADProvider {
public:
    virtual ~StreamingVADProvider() = default;
    virtual std::int64_t inputSampleRate() const = 0;
    // Samples per call of processChunk.
    virtual std::int64_t chunkSize() const = 0;
    // The speech probability of one chunk.
    virtual float processChunk(const std::vector<float>& chunk) = 0;
    virtual void resetState() = 0;
};

class ModelMemoryManageable {
public:
    virtual ~ModelMemoryManageable() = default;
    virtual bool isLoaded() const = 0;
    virtual void unload() = 0;
    // Bytes held by the loaded weights.
    virtual std::int64_t memoryFootprint() const = 0;
};

class SpeakerEmbeddingModel {
public:
    virtual ~SpeakerEmbeddingModel() = default;
    virtual std::int64_t inputSampleRate() const = 0;
    virtual std::int64_t embeddingDimension() const = 0;
    virtual std::vector<float> embed(const std::vector<float>& audio, std::int64_t sampleRate) = 0;
};

class SpeakerDiarizationModel {
public:
    virtual ~SpeakerDiarizationModel() = default;
    virtual std::int64_t inputSampleRate() const = 0;
    virtual std::vector<DiarizedSegment> diarize(const std::vector<float>& audio, std::int64_t sampleRate) = 0;
};

class SpeakerExtractionCapable : public SpeakerDiarizationModel {
public:
    // The segments in which the speaker of the target embedding talks.
    virtual std::vector<SpeechSegment> extractSpeaker(const std::vector<float>& audio, std::int64_t sampleRate,
                                                      const std::vector<float>& targetEmbedding) = 0;
};

class VoiceActivityDetectionModel {
public:
    virtual ~VoiceActivityDetectionModel() = default;
    virtual std::int64_t inputSampleRate() const = 0;
    virtual std::vector<SpeechSegment> detectSpeech(const std::vector<float>& audio, std::int64_t sampleRate) = 0;
};

// Kinds that nothing in this system implements or calls; only their shape is fixed.
class SpeechToSpeechModel {
public:
    virtual ~SpeechToSpeechModel() = default;
    virtual std::int64_t sampleRate() const = 0;
    virtual std::vector<float> respond(const std::vector<float>& audio) = 0;
    virtual void reset() = 0;
};

class PipelineLLM {
public:
    virtual ~PipelineLLM() = default;
    virtual std::string chat(const std::vector<std::pair<MessageRole, std::string>>& messages,
                             const std::vector<PipelineTool>& tools) = 0;
    virtual void cancel() = 0;
};

class SpeechEnhancementModel {
public:
    virtual ~SpeechEnhancementModel() = default;
    virtual std::int64_t sampleRate() const = 0;
    virtual std::vector<float> enhance(const std::vector<float>& audio) = 0;
};

}  // namespace audiocommon
