#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/AudioDevice/AudioDevice.hpp"

namespace audiocommon::testing {

// Sound hardware the test drives: it delivers input blocks and pulls output on request.
class FakeAudioDevice : public platform::audiodevice::AudioDevice {
public:
    platform::audiodevice::AudioFormat input{48000, 2};
    double outputRate = 44100;
    std::optional<std::string> startFailure;
    bool hasInput = true;
    bool running = false;
    int starts = 0;
    int stops = 0;
    platform::audiodevice::StreamRequest request;
    std::vector<platform::audiodevice::InputDeviceInfo> devices;
    std::optional<std::uint32_t> selected;
    std::optional<std::string> listFailure;

    platform::audiodevice::AudioFormat inputFormat() override {
        if (!hasInput) throw platform::audiodevice::AudioDeviceError("No sound input device was found.");
        return input;
    }
    double outputSampleRate() override { return outputRate; }
    std::vector<platform::audiodevice::InputDeviceInfo> inputDevices() override {
        if (listFailure) throw platform::audiodevice::AudioDeviceError(*listFailure);
        return devices;
    }
    void selectInput(std::uint32_t id) override {
        for (const auto& device : devices) {
            if (device.id == id) {
                selected = id;
                return;
            }
        }
        throw platform::audiodevice::AudioDeviceError("There is no sound input device " + std::to_string(id) + ".");
    }
    void start(const platform::audiodevice::StreamRequest& started) override {
        if (startFailure) throw platform::audiodevice::AudioDeviceError(*startFailure);
        request = started;
        running = true;
        ++starts;
    }
    void stop() override {
        running = false;
        ++stops;
    }

    // One output pull of `frames` samples.
    std::vector<float> pull(std::int64_t frames) {
        std::vector<float> out(static_cast<std::size_t>(frames), -9.0f);
        if (request.output) request.output(out.data(), frames);
        return out;
    }
    // One input block of interleaved frames.
    void deliver(const std::vector<float>& interleaved) {
        if (request.input) request.input(interleaved.data(), static_cast<std::int64_t>(interleaved.size()) / input.channels, input);
    }
};

}  // namespace audiocommon::testing
