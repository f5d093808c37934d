#include "Platform/AudioDevice/PortAudioDevice.hpp"

#include <portaudio.h>

#include <string>

namespace platform::audiodevice {
namespace {

[[noreturn]] void fail(const std::string& what, PaError error) {
    throw AudioDeviceError(what + " (" + Pa_GetErrorText(error) + ").");
}

const PaDeviceInfo& defaultDevice(PaDeviceIndex index, const char* kind) {
    const PaDeviceInfo* info = index == paNoDevice ? nullptr : Pa_GetDeviceInfo(index);
    if (!info) {
        throw AudioDeviceError(std::string("No sound ") + kind +
                               " device was found; connect one or check the system's sound settings.");
    }
    return *info;
}

}  // namespace

PortAudioDevice::PortAudioDevice() {
    if (PaError error = Pa_Initialize(); error != paNoError) fail("The sound system could not be started", error);
}

PortAudioDevice::~PortAudioDevice() {
    stop();
    Pa_Terminate();
}

AudioFormat PortAudioDevice::inputFormat() {
    const PaDeviceInfo& info = defaultDevice(Pa_GetDefaultInputDevice(), "input");
    return {info.defaultSampleRate, info.maxInputChannels};
}

double PortAudioDevice::outputSampleRate() {
    return defaultDevice(Pa_GetDefaultOutputDevice(), "output").defaultSampleRate;
}

void* PortAudioDevice::open(int inputChannels, int outputChannels, double rate, unsigned long frames,
                            void* callback) {
    PaStream* stream = nullptr;
    PaError error = Pa_OpenDefaultStream(&stream, inputChannels, outputChannels, paFloat32, rate, frames,
                                         reinterpret_cast<PaStreamCallback*>(callback), this);
    if (error != paNoError) fail("The sound device could not be opened", error);
    if ((error = Pa_StartStream(stream)) != paNoError) {
        Pa_CloseStream(stream);
        fail("The sound device could not be started", error);
    }
    return stream;
}

void PortAudioDevice::start(const StreamRequest& request) {
    stop();
    std::lock_guard guard(lock_);
    request_ = request;
    input_ = request.input ? inputFormat() : AudioFormat{};
    if (request.output) defaultDevice(Pa_GetDefaultOutputDevice(), "output");
    if (request.input) {
        inputStream_ = open(input_.channels, 0, input_.sampleRate, static_cast<unsigned long>(request.inputFramesPerBlock),
                            reinterpret_cast<void*>(&PortAudioDevice::inputCallback));
    }
    if (request.output) {
        try {
            outputStream_ = open(0, 1, request.outputSampleRate, paFramesPerBufferUnspecified,
                                 reinterpret_cast<void*>(&PortAudioDevice::outputCallback));
        } catch (...) {
            if (inputStream_) Pa_CloseStream(static_cast<PaStream*>(inputStream_));
            inputStream_ = nullptr;
            throw;
        }
    }
}

void PortAudioDevice::stop() {
    std::lock_guard guard(lock_);
    for (void** stream : {&inputStream_, &outputStream_}) {
        if (!*stream) continue;
        Pa_StopStream(static_cast<PaStream*>(*stream));
        Pa_CloseStream(static_cast<PaStream*>(*stream));
        *stream = nullptr;
    }
}

int PortAudioDevice::inputCallback(const void* input, void*, unsigned long frames, const void*, unsigned long,
                                   void* self) {
    auto* device = static_cast<PortAudioDevice*>(self);
    if (input) device->request_.input(static_cast<const float*>(input), static_cast<std::int64_t>(frames), device->input_);
    return paContinue;
}

int PortAudioDevice::outputCallback(const void*, void* output, unsigned long frames, const void*, unsigned long,
                                    void* self) {
    auto* device = static_cast<PortAudioDevice*>(self);
    device->request_.output(static_cast<float*>(output), static_cast<std::int64_t>(frames));
    return paContinue;
}

std::shared_ptr<AudioDevice> defaultAudioDevice() { return std::make_shared<PortAudioDevice>(); }

}  // namespace platform::audiodevice
