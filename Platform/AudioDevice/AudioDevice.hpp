#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"

namespace platform::audiodevice {

struct AudioFormat {
    double sampleRate = 0;
    int channels = 0;
};

// A block of interleaved float frames from the input, with its format.
using InputHandler = std::function<void(const float* interleaved, std::int64_t frames, const AudioFormat& format)>;
// Fills `frames` mono float samples of output; runs on the real-time thread.
using RenderHandler = std::function<void(float* mono, std::int64_t frames)>;

// What to run: input in blocks of a fixed size, output at a rate, or both.
struct StreamRequest {
    InputHandler input;
    std::int64_t inputFramesPerBlock = 1024;
    RenderHandler output;
    double outputSampleRate = 0;
};

// A sound device that can record, as the system names it.
struct InputDeviceInfo {
    std::uint32_t id = 0;
    std::string name;

    bool operator==(const InputDeviceInfo&) const = default;
};

// No sound device, or one that would not open or start.
class AudioDeviceError : public Error {
public:
    using Error::Error;
};

// The sound hardware behind an engine: PortAudio in the program, a fake in tests.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // The default input's own format; throws AudioDeviceError when there is none.
    virtual AudioFormat inputFormat() = 0;
    // The default output's own rate; throws AudioDeviceError when there is none.
    virtual double outputSampleRate() = 0;
    // Every device with at least one input channel; throws AudioDeviceError
    // when the sound system cannot be asked.
    virtual std::vector<InputDeviceInfo> inputDevices() = 0;
    // The input the next start records from; throws AudioDeviceError for an
    // id that is not an input device, and the earlier choice stays.
    virtual void selectInput(std::uint32_t id) = 0;
    // Throws AudioDeviceError; handlers run on the device's thread until stop().
    virtual void start(const StreamRequest& request) = 0;
    virtual void stop() = 0;
};

// The default sound devices through PortAudio.
std::shared_ptr<AudioDevice> defaultAudioDevice();

}  // namespace platform::audiodevice
