#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "AudioCommon/Audio/AudioSampleRingBuffer.hpp"
#include "AudioCommon/Audio/RepeatingTimer.hpp"
#include "Platform/AVAudio/AVAudioConverter.hpp"
#include "Platform/AudioDevice/AudioEngine.hpp"

namespace audiocommon {

// Plays speech while it is being generated: chunks of mono float samples go
// into a lock-free ring that the engine's source node drains on the
// real-time thread. Leading silence is dropped, the first audible chunk
// faded in over 5 ms; playback starts once the pre-buffer is stored or the
// producer marks the generation complete, and its end (also a stall) is
// reported once through onPlaybackFinished on the main queue.
class StreamingAudioPlayer {
public:
    // `device` runs the player's own engine (none: the default device);
    // `timers` make the end-of-playback poll.
    explicit StreamingAudioPlayer(std::shared_ptr<platform::audiodevice::AudioDevice> device = nullptr,
                                  TimerFactory timers = mainQueueTimers());
    ~StreamingAudioPlayer();
    StreamingAudioPlayer(const StreamingAudioPlayer&) = delete;
    StreamingAudioPlayer& operator=(const StreamingAudioPlayer&) = delete;

    // On an engine of its own; throws AudioDeviceError when it will not start.
    void start(double sampleRate);
    void stop();
    // On an engine the caller owns and starts.
    void attach(platform::audiodevice::AudioEngine& engine, double sampleRate);
    void detach(platform::audiodevice::AudioEngine& engine);
    void ensureStandaloneEngine();
    void startPlayback() {}

    // A chunk at any rate: converted to the output rate by one converter kept
    // across chunks (its filter state carries over); a chunk that cannot be
    // converted is dropped.
    void play(const std::vector<float>& samples, std::int64_t sampleRate);
    // A chunk already at the output rate.
    void scheduleChunk(std::vector<float> chunk);
    void markGenerationComplete();
    void resetGeneration();
    void fadeOutAndStop();
    // Blocks until nothing is playing.
    void waitForCompletion() const;

    // The render procedure of the source node: fills `frames` samples.
    void render(float* output, std::int64_t frames);

    bool isPlaying() const;
    std::int64_t totalWrittenSamples() const;
    std::optional<double> sampleRate() const { return formatRate_; }

    double preBufferDuration = 1.0;
    double ringBufferDuration = 30.0;
    // Called once when playback of a generation ends.
    void setOnPlaybackFinished(std::function<void()> callback);

    // What the player shares with its render procedure and poll ticks.
    struct State;

private:

    void setUpNode(platform::audiodevice::AudioEngine& engine, double rate);
    void startCompletionPoll();
    void cancelPoll();
    void clearGeneration(bool clearFired);

    std::shared_ptr<State> state_;
    std::shared_ptr<platform::audiodevice::AudioDevice> device_;
    TimerFactory timers_;
    std::unique_ptr<platform::audiodevice::AudioEngine> engine_;
    bool hasSourceNode_ = false;
    std::optional<double> formatRate_;
    bool isFirstChunk_ = true;
    std::int64_t preBufferSamples_ = 0;
    std::unique_ptr<RepeatingTimer> completionPollTimer_;
    std::optional<platform::avaudio::AVAudioConverter> upsampler_;
};

}  // namespace audiocommon
