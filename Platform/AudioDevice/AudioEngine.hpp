#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "Platform/AudioDevice/AudioDevice.hpp"

namespace platform::audiodevice {

// The stand-in for the platform's audio engine: the input with one tap and
// one pull-style source node feeding the output, run on one device.
class AudioEngine {
public:
    explicit AudioEngine(std::shared_ptr<AudioDevice> device = nullptr);  // none: the default device
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // The input the engine records from; throws AudioDeviceError for an id
    // that is not an input device.
    void selectInput(std::uint32_t id) { device_->selectInput(id); }
    // The hardware input format; throws AudioDeviceError without an input.
    AudioFormat inputFormat();
    // The rate the output mixes at: the source node's, else the device's own.
    double mainMixerSampleRate();

    void installTap(std::int64_t framesPerBlock, InputHandler handler);
    void removeTap();
    // One mono source at `sampleRate`; attaching again replaces it.
    void attachSource(double sampleRate, RenderHandler render);
    void detachSource();

    // Throws AudioDeviceError when the device will not start.
    void start();
    void stop();
    bool isRunning() const { return running_; }

private:
    std::shared_ptr<AudioDevice> device_;
    InputHandler tap_;
    std::int64_t tapFrames_ = 1024;
    RenderHandler source_;
    std::optional<double> sourceRate_;
    bool running_ = false;
};

}  // namespace platform::audiodevice
