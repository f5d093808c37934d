#pragma once

#include <mutex>

#include "Platform/AudioDevice/AudioDevice.hpp"

namespace platform::audiodevice {

// The system's default input and output through PortAudio (ALSA, PulseAudio
// or JACK underneath), one full-duplex or one-way stream at a time.
class PortAudioDevice : public AudioDevice {
public:
    PortAudioDevice();
    ~PortAudioDevice() override;

    AudioFormat inputFormat() override;
    double outputSampleRate() override;
    void start(const StreamRequest& request) override;
    void stop() override;

private:
    static int callback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                        unsigned long statusFlags, void* self);

    std::mutex lock_;
    void* stream_ = nullptr;
    StreamRequest request_;
    AudioFormat input_;
    bool initialized_ = false;
};

}  // namespace platform::audiodevice
