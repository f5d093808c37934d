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
    initialized_ = true;
}

PortAudioDevice::~PortAudioDevice() {
    stop();
    if (initialized_) Pa_Terminate();
}

AudioFormat PortAudioDevice::inputFormat() {
    const PaDeviceInfo& info = defaultDevice(Pa_GetDefaultInputDevice(), "input");
    return {info.defaultSampleRate, info.maxInputChannels};
}

double PortAudioDevice::outputSampleRate() {
    return defaultDevice(Pa_GetDefaultOutputDevice(), "output").defaultSampleRate;
}

void PortAudioDevice::start(const StreamRequest& request) {
    stop();
    std::lock_guard guard(lock_);
    request_ = request;
    input_ = request.input ? inputFormat() : AudioFormat{};
    if (request.output) defaultDevice(Pa_GetDefaultOutputDevice(), "output");
    const double rate = request.input ? input_.sampleRate : request.outputSampleRate;
    // One stream runs at one rate: with both sides, output follows the input's rate.
    if (request.input && request.output && request.outputSampleRate != rate) {
        throw AudioDeviceError("The sound device runs its input at " + std::to_string(rate) +
                               " Hz; output at another rate needs conversion before it reaches the device.");
    }
    PaStream* stream = nullptr;
    PaError error = Pa_OpenDefaultStream(&stream, request.input ? input_.channels : 0, request.output ? 1 : 0,
                                         paFloat32, rate,
                                         request.input ? static_cast<unsigned long>(request.inputFramesPerBlock)
                                                       : paFramesPerBufferUnspecified,
                                         reinterpret_cast<PaStreamCallback*>(&PortAudioDevice::callback), this);
    if (error != paNoError) fail("The sound device could not be opened", error);
    if ((error = Pa_StartStream(stream)) != paNoError) {
        Pa_CloseStream(stream);
        fail("The sound device could not be started", error);
    }
    stream_ = stream;
}

void PortAudioDevice::stop() {
    std::lock_guard guard(lock_);
    if (!stream_) return;
    Pa_StopStream(static_cast<PaStream*>(stream_));
    Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
}

int PortAudioDevice::callback(const void* input, void* output, unsigned long frames, const void*, unsigned long,
                              void* self) {
    auto* device = static_cast<PortAudioDevice*>(self);
    const auto count = static_cast<std::int64_t>(frames);
    if (input && device->request_.input) device->request_.input(static_cast<const float*>(input), count, device->input_);
    if (output && device->request_.output) device->request_.output(static_cast<float*>(output), count);
    return paContinue;
}

std::shared_ptr<AudioDevice> defaultAudioDevice() { return std::make_shared<PortAudioDevice>(); }

}  // namespace platform::audiodevice
