#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioCommon/Audio/StreamingAudioPlayer.hpp"
#include "AudioCommon/Logging/StructuredLog.hpp"

namespace audiocommon {

// Live audio for a speech application: the microphone, converted to mono
// float samples at a chosen rate and handed to a callback block by block,
// a running loudness for a level meter, and a streaming player on the same engine.
class AudioIO {
public:
    struct MicrophoneState {
        enum class Kind { error, stopped, running };
        Kind kind = Kind::stopped;
        std::string message;  // for error
    };

    // Touches no audio hardware. `device` is the sound hardware (none: the default).
    AudioIO(bool enableAEC, double playbackSampleRate, std::shared_ptr<platform::audiodevice::AudioDevice> device = nullptr,
            TimerFactory timers = mainQueueTimers());
    ~AudioIO();
    AudioIO(const AudioIO&) = delete;
    AudioIO& operator=(const AudioIO&) = delete;

    // Set-up failures go to microphoneState; a device that will not start
    // (none there, or busy) is recorded there and thrown as AudioDeviceError.
    void startMicrophone(std::int64_t targetSampleRate, std::function<void(const std::vector<float>&)> onSamples);
    void stopMicrophone();

    StreamingAudioPlayer& player() { return player_; }
    MicrophoneState microphoneState() const { return microphoneState_; }
    // The root mean square of the last converted block; 0 when stopped.
    float audioLevel() const;
    bool enableAEC() const { return enableAEC_; }
    double playbackSampleRate() const { return playbackSampleRate_; }

    static const Logger& log();

    // What the input tap shares with the object; the tap holds it weakly.
    struct Capture;

private:
    void fail(const std::string& message);

    StreamingAudioPlayer player_;
    MicrophoneState microphoneState_;
    bool enableAEC_;
    double playbackSampleRate_;
    std::shared_ptr<platform::audiodevice::AudioDevice> device_;
    std::unique_ptr<platform::audiodevice::AudioEngine> engine_;
    std::shared_ptr<Capture> capture_;
};

}  // namespace audiocommon
