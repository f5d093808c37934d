#include "AudioCommon/Audio/StreamingAudioPlayer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>

#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "Platform/Concurrency/MainQueue.hpp"

namespace audiocommon {

namespace audiodevice = platform::audiodevice;

// What the render thread, the poll ticks and the producer share; the render
// procedure and the ticks hold it weakly, so a player that is gone is left alone.
struct StreamingAudioPlayer::State {
    std::mutex lock;
    std::condition_variable playingChanged;
    std::shared_ptr<AudioSampleRingBuffer> ring;
    bool playbackStarted = false;
    bool generationComplete = false;
    std::int64_t totalWritten = 0;
    std::int64_t totalRead = 0;
    std::atomic<bool> isPlaying = false;
    std::atomic<bool> playbackFinishedFired = false;
    std::function<void()> onPlaybackFinished;
    std::int64_t lastPolledRead = 0;
    int noProgressPolls = 0;

    // True for the one caller that gets to report the end of this generation.
    bool claimFinish() { return !playbackFinishedFired.exchange(true); }

    void stopPlaying() {
        {
            std::lock_guard guard(lock);
            isPlaying = false;
        }
        playingChanged.notify_all();
    }

    void finish() {
        stopPlaying();
        std::function<void()> callback;
        {
            std::lock_guard guard(lock);
            callback = onPlaybackFinished;
        }
        if (callback) callback();
    }

    std::int64_t available() const { return ring ? ring->availableToRead() : 0; }
};

namespace {

void renderInto(const std::weak_ptr<StreamingAudioPlayer::State>&, float*, std::int64_t);

}  // namespace

StreamingAudioPlayer::StreamingAudioPlayer(std::shared_ptr<audiodevice::AudioDevice> device, TimerFactory timers)
    : state_(std::make_shared<State>()), device_(std::move(device)), timers_(std::move(timers)) {}

StreamingAudioPlayer::~StreamingAudioPlayer() { stop(); }

void StreamingAudioPlayer::setOnPlaybackFinished(std::function<void()> callback) {
    std::lock_guard guard(state_->lock);
    state_->onPlaybackFinished = std::move(callback);
}

bool StreamingAudioPlayer::isPlaying() const { return state_->isPlaying; }

std::int64_t StreamingAudioPlayer::totalWrittenSamples() const {
    std::lock_guard guard(state_->lock);
    return state_->totalWritten;
}

void StreamingAudioPlayer::setUpNode(audiodevice::AudioEngine& engine, double rate) {
    auto ring = std::make_shared<AudioSampleRingBuffer>(static_cast<std::int64_t>(rate * ringBufferDuration));
    {
        std::lock_guard guard(state_->lock);
        state_->ring = ring;
    }
    preBufferSamples_ = static_cast<std::int64_t>(rate * preBufferDuration);
    std::weak_ptr<State> weak = state_;
    engine.attachSource(rate, [weak](float* output, std::int64_t frames) { renderInto(weak, output, frames); });
    hasSourceNode_ = true;
}

void StreamingAudioPlayer::start(double sampleRate) {
    stop();
    auto engine = std::make_unique<audiodevice::AudioEngine>(device_);
    setUpNode(*engine, sampleRate);
    try {
        engine->start();
    } catch (...) {
        hasSourceNode_ = false;
        throw;
    }
    engine_ = std::move(engine);
    formatRate_ = sampleRate;
}

void StreamingAudioPlayer::attach(audiodevice::AudioEngine& engine, double sampleRate) {
    setUpNode(engine, sampleRate);
    formatRate_ = sampleRate;
}

void StreamingAudioPlayer::detach(audiodevice::AudioEngine& engine) {
    if (hasSourceNode_) engine.detachSource();
    hasSourceNode_ = false;
    formatRate_.reset();
    upsampler_.reset();
    std::lock_guard guard(state_->lock);
    if (state_->ring) state_->ring->reset();
}

void StreamingAudioPlayer::ensureStandaloneEngine() {
    if (hasSourceNode_) return;
    auto engine = std::make_unique<audiodevice::AudioEngine>(device_);
    const double rate = engine->mainMixerSampleRate();
    setUpNode(*engine, rate);
    engine->start();
    engine_ = std::move(engine);
    formatRate_ = rate;
}

void StreamingAudioPlayer::clearGeneration(bool clearFired) {
    std::lock_guard guard(state_->lock);
    if (clearFired) state_->playbackFinishedFired = false;
    state_->playbackStarted = false;
    state_->generationComplete = false;
    isFirstChunk_ = true;
    state_->totalWritten = 0;
    state_->totalRead = 0;
    if (state_->ring) state_->ring->reset();
}

void StreamingAudioPlayer::stop() {
    cancelPoll();
    if (engine_) {
        engine_->detachSource();
        engine_->stop();
    }
    engine_.reset();
    hasSourceNode_ = false;
    formatRate_.reset();
    upsampler_.reset();
    clearGeneration(false);
    state_->stopPlaying();
}

void StreamingAudioPlayer::play(const std::vector<float>& samples, std::int64_t sampleRate) {
    namespace av = platform::avaudio;
    if (!formatRate_) return;
    if (static_cast<double>(sampleRate) == *formatRate_) {
        scheduleChunk(samples);
        return;
    }
    auto inputFormat = av::AVAudioFormat::standardFormat(static_cast<double>(sampleRate), 1);
    auto outputFormat = av::AVAudioFormat::standardFormat(*formatRate_, 1);
    if (!inputFormat || !outputFormat || samples.size() >= (std::uint64_t{1} << 32)) return;
    if (!upsampler_ || upsampler_->inputFormat().sampleRate() != static_cast<double>(sampleRate)) {
        upsampler_ = av::AVAudioConverter::make(*inputFormat, *outputFormat);
    }
    if (!upsampler_) return;
    const auto n = static_cast<av::AVAudioFrameCount>(samples.size());
    auto input = av::AVAudioPCMBuffer::make(*inputFormat, n);
    auto output = av::AVAudioPCMBuffer::make(
        *outputFormat, static_cast<av::AVAudioFrameCount>(*formatRate_ * n / static_cast<double>(sampleRate)));
    if (!input || !output || output->frameCapacity() == 0) return;
    input->setFrameLength(n);
    std::copy(samples.begin(), samples.end(), input->floatChannelData()[0]);
    bool handedOver = false;
    std::optional<av::AVAudioError> error;
    // Never the end of stream: the converter's history carries into the next chunk.
    upsampler_->convert(*output, error, [&](av::AVAudioPacketCount, av::AVAudioConverterInputStatus& status) {
        status = handedOver ? av::AVAudioConverterInputStatus::noDataNow : av::AVAudioConverterInputStatus::haveData;
        const av::AVAudioPCMBuffer* given = handedOver ? nullptr : &*input;
        handedOver = true;
        return given;
    });
    if (output->frameLength() == 0) return;
    const float* data = output->floatChannelData()[0];
    scheduleChunk(std::vector<float>(data, data + output->frameLength()));
}

void StreamingAudioPlayer::scheduleChunk(std::vector<float> chunk) {
    if (chunk.empty()) return;
    const auto n = static_cast<std::int64_t>(chunk.size());
    if (isFirstChunk_) {
        double squares = 0;
        for (float x : chunk) squares += static_cast<double>(x) * x;
        if (std::sqrt(squares / static_cast<double>(n)) < 0.005) return;
        isFirstChunk_ = false;
        const auto fade = formatRate_ ? static_cast<std::int64_t>(*formatRate_ * 0.005) : 0;
        const std::int64_t length = std::min(n, fade);
        for (std::int64_t i = 0; i < length; ++i) {
            chunk[static_cast<std::size_t>(i)] *= static_cast<float>(i) / static_cast<float>(length);
        }
    }
    std::lock_guard guard(state_->lock);
    if (state_->ring) state_->ring->write(chunk.data(), n);
    state_->totalWritten += n;
    state_->isPlaying = true;
    if (!state_->playbackStarted) {
        if (preBufferSamples_ == 0 || (preBufferSamples_ > 0 && state_->available() >= preBufferSamples_)) {
            state_->playbackStarted = true;
        }
    }
}

void StreamingAudioPlayer::render(float* output, std::int64_t frames) { renderInto(state_, output, frames); }

namespace {

void renderInto(const std::weak_ptr<StreamingAudioPlayer::State>& weak, float* output, std::int64_t frames) {
    auto state = weak.lock();
    // A player that is gone plays silence rather than whatever the buffer held.
    if (!state) {
        std::fill(output, output + frames, 0.0f);
        return;
    }
    bool started, complete;
    std::int64_t available;
    std::shared_ptr<AudioSampleRingBuffer> ring;
    {
        std::lock_guard guard(state->lock);
        started = state->playbackStarted;
        complete = state->generationComplete;
        available = state->available();
        ring = state->ring;
    }
    if (started && available > 0) {
        const std::int64_t copied = ring->read(output, std::min(available, frames));
        std::fill(output + copied, output + frames, 0.0f);
        std::lock_guard guard(state->lock);
        state->totalRead += copied;
        return;
    }
    std::fill(output, output + frames, 0.0f);
    if (started && complete && state->claimFinish()) {
        platform::concurrency::MainQueue::post([weak] {
            if (auto alive = weak.lock()) alive->finish();
        });
    }
}

}  // namespace

void StreamingAudioPlayer::markGenerationComplete() {
    std::int64_t available, written;
    {
        std::lock_guard guard(state_->lock);
        state_->playbackStarted = true;
        state_->generationComplete = true;
        available = state_->available();
        written = state_->totalWritten;
    }
    if (hasSourceNode_ && (available > 0 || written > 0)) {
        startCompletionPoll();
    } else if (state_->claimFinish()) {
        state_->finish();
    }
}

void StreamingAudioPlayer::cancelPoll() {
    if (completionPollTimer_) completionPollTimer_->cancel();
    completionPollTimer_.reset();
}

void StreamingAudioPlayer::startCompletionPoll() {
    cancelPoll();
    state_->lastPolledRead = -1;
    state_->noProgressPolls = 0;
    std::weak_ptr<State> weak = state_;
    completionPollTimer_ = timers_(std::chrono::milliseconds(200), std::chrono::milliseconds(200), [weak] {
        auto state = weak.lock();
        if (!state || state->playbackFinishedFired) return;
        bool complete;
        std::int64_t available, read, written;
        {
            std::lock_guard guard(state->lock);
            complete = state->generationComplete;
            available = state->available();
            read = state->totalRead;
            written = state->totalWritten;
        }
        if (!complete) return;
        bool done = false;
        if (available == 0 && read >= written) {
            done = read > 0 && written > 0;
        } else if (read == 0) {
            done = written > 0;
        } else if (read < written) {
            if (read == state->lastPolledRead) {
                ++state->noProgressPolls;
            } else {
                state->lastPolledRead = read;
                state->noProgressPolls = 0;
            }
            done = state->noProgressPolls >= 3;
        }
        if (done && state->claimFinish()) state->finish();
    });
}

void StreamingAudioPlayer::resetGeneration() {
    cancelPoll();
    state_->lastPolledRead = -1;
    state_->noProgressPolls = 0;
    clearGeneration(true);
}

void StreamingAudioPlayer::fadeOutAndStop() {
    clearGeneration(false);
    state_->stopPlaying();
}

void StreamingAudioPlayer::waitForCompletion() const {
    std::unique_lock guard(state_->lock);
    state_->playingChanged.wait(guard, [this] { return !state_->isPlaying; });
}

}  // namespace audiocommon
