#include "SpeechVAD/Streaming/StreamingVADProcessor.hpp"

namespace speechvad {
namespace {

constexpr std::size_t chunkSamples = 512;

}  // namespace

StreamingVADProcessor::StreamingVADProcessor(std::shared_ptr<audiocommon::StreamingVADProvider> model,
                                             const VADConfig& config)
    : model_(std::move(model)), config_(config) {}

float StreamingVADProcessor::chunkTime(std::int64_t index) const { return static_cast<float>(index) * chunkDuration_; }

float StreamingVADProcessor::currentTime() const { return chunkTime(chunkCount_); }

std::vector<VADEvent> StreamingVADProcessor::process(const std::vector<float>& samples) {
    buffer_.insert(buffer_.end(), samples.begin(), samples.end());
    std::vector<VADEvent> events;
    std::size_t used = 0;
    for (; buffer_.size() - used >= chunkSamples; used += chunkSamples)
        processChunk({buffer_.begin() + static_cast<std::ptrdiff_t>(used),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(used + chunkSamples)},
                     events);
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(used));
    return events;
}

void StreamingVADProcessor::processChunk(const std::vector<float>& chunk, std::vector<VADEvent>& events) {
    const float probability = model_->processChunk(chunk);
    const float time = chunkTime(chunkCount_);
    ++chunkCount_;
    step(probability, time, events);
}

void StreamingVADProcessor::step(float p, float t, std::vector<VADEvent>& events) {
    const float end = t + chunkDuration_;
    if (std::holds_alternative<Silence>(state_)) {
        if (p >= config_.onset) state_ = PendingSpeech{t};
    } else if (auto* pending = std::get_if<PendingSpeech>(&state_)) {
        if (p < config_.offset) {
            state_ = Silence{};
        } else if (end - pending->start >= config_.minSpeechDuration) {
            events.push_back(SpeechStarted{pending->start});
            state_ = Speech{pending->start};
        }
    } else if (auto* speech = std::get_if<Speech>(&state_)) {
        if (p < config_.offset) state_ = PendingSilence{speech->start, t};
    } else if (auto* silence = std::get_if<PendingSilence>(&state_)) {
        if (p >= config_.onset) {
            state_ = Speech{silence->start};
        } else if (end - silence->silenceStart >= config_.minSilenceDuration) {
            events.push_back(SpeechEnded{{silence->start, silence->silenceStart}});
            state_ = Silence{};
        }
    }
}

std::vector<VADEvent> StreamingVADProcessor::flush() {
    std::vector<VADEvent> events;
    if (!buffer_.empty()) {
        buffer_.resize(chunkSamples, 0.0f);
        std::vector<float> chunk;
        chunk.swap(buffer_);
        processChunk(chunk, events);
    }
    const float end = currentTime();
    if (auto* pending = std::get_if<PendingSpeech>(&state_)) {
        if (end - pending->start >= config_.minSpeechDuration) {
            events.push_back(SpeechStarted{pending->start});
            events.push_back(SpeechEnded{{pending->start, end}});
        }
    } else if (auto* speech = std::get_if<Speech>(&state_)) {
        events.push_back(SpeechEnded{{speech->start, end}});
    } else if (auto* silence = std::get_if<PendingSilence>(&state_)) {
        events.push_back(SpeechEnded{{silence->start, silence->silenceStart}});
    }
    state_ = Silence{};
    return events;
}

void StreamingVADProcessor::reset() {
    buffer_.clear();
    chunkCount_ = 0;
    state_ = Silence{};
    model_->resetState();
}

}  // namespace speechvad
