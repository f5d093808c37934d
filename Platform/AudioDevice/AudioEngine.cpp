#include "Platform/AudioDevice/AudioEngine.hpp"

namespace platform::audiodevice {

AudioEngine::AudioEngine(std::shared_ptr<AudioDevice> device)
    : device_(device ? std::move(device) : defaultAudioDevice()) {}

AudioEngine::~AudioEngine() { stop(); }

AudioFormat AudioEngine::inputFormat() { return device_->inputFormat(); }

double AudioEngine::mainMixerSampleRate() { return sourceRate_ ? *sourceRate_ : device_->outputSampleRate(); }

void AudioEngine::installTap(std::int64_t framesPerBlock, InputHandler handler) {
    tapFrames_ = framesPerBlock;
    tap_ = std::move(handler);
}

void AudioEngine::removeTap() { tap_ = nullptr; }

void AudioEngine::attachSource(double sampleRate, RenderHandler render) {
    sourceRate_ = sampleRate;
    source_ = std::move(render);
}

void AudioEngine::detachSource() {
    source_ = nullptr;
    sourceRate_.reset();
}

void AudioEngine::start() {
    StreamRequest request;
    request.input = tap_;
    request.inputFramesPerBlock = tapFrames_;
    request.output = source_;
    request.outputSampleRate = sourceRate_.value_or(0);
    device_->start(request);
    running_ = true;
}

void AudioEngine::stop() {
    if (!running_) return;
    device_->stop();
    running_ = false;
}

}  // namespace platform::audiodevice
