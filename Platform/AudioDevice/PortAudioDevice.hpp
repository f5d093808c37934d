#pragma once

#include <mutex>
#include <optional>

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
    std::vector<InputDeviceInfo> inputDevices() override;
    void selectInput(std::uint32_t id) override;
    void start(const StreamRequest& request) override;
    void stop() override;

private:
    static int inputCallback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                             unsigned long statusFlags, void* self);
    static int outputCallback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                              unsigned long statusFlags, void* self);
    int inputIndex() const;
    void* openInput(unsigned long frames);
    void* openOutput(double rate);
    void* open(const void* inputParameters, const void* outputParameters, double rate, unsigned long frames,
               void* callback);

    std::mutex lock_;
    void* inputStream_ = nullptr;
    void* outputStream_ = nullptr;
    StreamRequest request_;
    AudioFormat input_;
    std::optional<int> selectedInput_;
};

}  // namespace platform::audiodevice
