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

int PortAudioDevice::inputIndex() const { return selectedInput_.value_or(Pa_GetDefaultInputDevice()); }

AudioFormat PortAudioDevice::inputFormat() {
    const PaDeviceInfo& info = defaultDevice(inputIndex(), "input");
    return {info.defaultSampleRate, info.maxInputChannels};
}

double PortAudioDevice::outputSampleRate() {
    return defaultDevice(Pa_GetDefaultOutputDevice(), "output").defaultSampleRate;
}

std::vector<InputDeviceInfo> PortAudioDevice::inputDevices() {
    const PaDeviceIndex count = Pa_GetDeviceCount();
    if (count < 0) fail("The sound devices could not be listed", count);
    std::vector<InputDeviceInfo> devices;
    for (PaDeviceIndex index = 0; index < count; ++index) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (!info || info->maxInputChannels <= 0) continue;
        devices.push_back({static_cast<std::uint32_t>(index), info->name ? info->name : ""});
    }
    return devices;
}

void PortAudioDevice::selectInput(std::uint32_t id) {
    const PaDeviceIndex count = Pa_GetDeviceCount();
    const PaDeviceInfo* info =
        count >= 0 && id < static_cast<std::uint32_t>(count) ? Pa_GetDeviceInfo(static_cast<PaDeviceIndex>(id)) : nullptr;
    if (!info || info->maxInputChannels <= 0) {
        throw AudioDeviceError("There is no sound input device " + std::to_string(id) +
                               "; choose one from the list of input devices.");
    }
    std::lock_guard guard(lock_);
    selectedInput_ = static_cast<int>(id);
}

void* PortAudioDevice::open(const void* inputParameters, const void* outputParameters, double rate,
                            unsigned long frames, void* callback) {
    PaStream* stream = nullptr;
    PaError error = Pa_OpenStream(&stream, static_cast<const PaStreamParameters*>(inputParameters),
                                  static_cast<const PaStreamParameters*>(outputParameters), rate, frames, paNoFlag,
                                  reinterpret_cast<PaStreamCallback*>(callback), this);
    if (error != paNoError) fail("The sound device could not be opened", error);
    if ((error = Pa_StartStream(stream)) != paNoError) {
        Pa_CloseStream(stream);
        fail("The sound device could not be started", error);
    }
    return stream;
}

void* PortAudioDevice::openInput(unsigned long frames) {
    const PaDeviceIndex index = inputIndex();
    PaStreamParameters parameters{};
    parameters.device = index;
    parameters.channelCount = input_.channels;
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = defaultDevice(index, "input").defaultLowInputLatency;
    return open(&parameters, nullptr, input_.sampleRate, frames,
                reinterpret_cast<void*>(&PortAudioDevice::inputCallback));
}

void* PortAudioDevice::openOutput(double rate) {
    const PaDeviceIndex index = Pa_GetDefaultOutputDevice();
    PaStreamParameters parameters{};
    parameters.device = index;
    parameters.channelCount = 1;
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = defaultDevice(index, "output").defaultLowOutputLatency;
    return open(nullptr, &parameters, rate, paFramesPerBufferUnspecified,
                reinterpret_cast<void*>(&PortAudioDevice::outputCallback));
}

void PortAudioDevice::start(const StreamRequest& request) {
    stop();
    std::lock_guard guard(lock_);
    request_ = request;
    input_ = request.input ? inputFormat() : AudioFormat{};
    if (request.output) defaultDevice(Pa_GetDefaultOutputDevice(), "output");
    if (request.input) inputStream_ = openInput(static_cast<unsigned long>(request.inputFramesPerBlock));
    if (request.output) {
        try {
            outputStream_ = openOutput(request.outputSampleRate);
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
