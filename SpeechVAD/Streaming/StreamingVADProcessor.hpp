#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "SpeechVAD/Config/VADConfig.hpp"
#include "SpeechVAD/Streaming/VADEvent.hpp"

namespace speechvad {

// Live voice activity: audio in pieces of any length goes to the model in
// 512-sample chunks, and a hysteresis machine over the chunk probabilities
// announces speech once it has lasted minSpeechDuration and ends it once
// silence has lasted minSilenceDuration. One caller at a time.
class StreamingVADProcessor {
public:
    StreamingVADProcessor(std::shared_ptr<audiocommon::StreamingVADProvider> model, const VADConfig& config);

    // 16 kHz samples; the events of every whole chunk now available, in order.
    std::vector<VADEvent> process(const std::vector<float>& samples);
    // Processes the rest zero-padded and closes any open speech.
    std::vector<VADEvent> flush();
    // Back to the start, the model's recurrent state included; open speech is dropped.
    void reset();

    // Seconds of audio processed so far, padding included.
    float currentTime() const;

private:
    struct PendingSpeech { float start; };
    struct Speech { float start; };
    struct PendingSilence { float start; float silenceStart; };
    struct Silence {};
    using State = std::variant<PendingSpeech, Speech, PendingSilence, Silence>;

    void processChunk(const std::vector<float>& chunk, std::vector<VADEvent>& events);
    void step(float probability, float time, std::vector<VADEvent>& events);
    float chunkTime(std::int64_t index) const;

    std::shared_ptr<audiocommon::StreamingVADProvider> model_;
    VADConfig config_;
    const float chunkDuration_ = 0.032f;
    std::vector<float> buffer_;
    std::int64_t chunkCount_ = 0;
    State state_ = Silence{};
};

}  // namespace speechvad
