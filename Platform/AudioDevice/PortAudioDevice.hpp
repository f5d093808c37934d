#pragma once

#include <mutex>

#include "Platform/AudioDevice/AudioDevice.hpp"

namespace platform::audiodevice {

// The system's default input and output through PortAudio (ALSA, PulseAudio
// or JACK underneath): an input stream and an output stream, each at its own rate.
class PortAudioDevice : public AudioDevice {
public:
    PortAudioDevice();
    ~PortAudioDevice() override;

    AudioFormat inputFormat() override;
    double outputSampleRate() override;
    void start(const StreamRequest& request) override;
    void stop() override;

private:
    static int inputCallback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                             unsigned long statusFlags, void* self);
    static int outputCallback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                              unsigned long statusFlags, void* self);
    void* open(int inputChannels, int outputChannels, double rate, unsigned long frames, void* callback);

    std::mutex lock_;
    void* inputStream_ = nullptr;
    void* outputStream_ = nullptr;
    StreamRequest request_;
    AudioFormat input_;
};

}  // namespace platform::audiodevice
