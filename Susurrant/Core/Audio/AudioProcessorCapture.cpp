#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

namespace av = platform::avaudio;
namespace audiodevice = platform::audiodevice;
using hollowfen::Logging;

namespace {

constexpr double liveSampleRate = 16000;
constexpr std::size_t referenceEntries = 20;

}  // namespace

// One capture: the engine with its tap and the converter every block of it
// goes through, so the resampler's history carries from block to block.
struct AudioProcessor::Capture {
    Capture(std::unique_ptr<audiodevice::AudioEngine> audioEngine, av::AVAudioFormat tap, av::AVAudioFormat live,
            av::AVAudioConverter resampler)
        : engine(std::move(audioEngine)), tapFormat(tap), liveFormat(live), converter(std::move(resampler)) {}

    std::unique_ptr<audiodevice::AudioEngine> engine;
    av::AVAudioFormat tapFormat;
    av::AVAudioFormat liveFormat;
    av::AVAudioConverter converter;
};

AudioProcessor::AudioProcessor(std::shared_ptr<audiodevice::AudioDevice> device)
    : device_(std::move(device)), streamLink_(std::make_shared<StreamLink>()) {
    streamLink_->processor = this;
}

AudioProcessor::~AudioProcessor() {
    {
        std::lock_guard guard(streamLink_->lock);
        streamLink_->processor = nullptr;
    }
    stopRecording();
}

std::vector<AudioDevice> AudioProcessor::getAudioDevices(std::shared_ptr<audiodevice::AudioDevice> device) {
    std::vector<AudioDevice> devices;
    try {
        if (!device) device = audiodevice::defaultAudioDevice();
        for (const audiodevice::InputDeviceInfo& input : device->inputDevices()) devices.push_back({input.id, input.name});
    } catch (const audiodevice::AudioDeviceError& error) {
        Logging::error(std::string("Error: Unable to get the audio device IDs. ") + error.what());
        return {};
    }
    return devices;
}

void AudioProcessor::assignAudioInput(audiodevice::AudioEngine& engine, std::uint32_t inputDeviceID) {
    try {
        engine.selectInput(inputDeviceID);
        Logging::info("Successfully set input device.");
    } catch (const audiodevice::AudioDeviceError& error) {
        Logging::error(std::string("Error setting input device: ") + error.what());
    }
}

std::unique_ptr<AudioProcessor::Capture> AudioProcessor::setupEngine(std::optional<std::uint32_t> inputDeviceID) {
    auto engine = std::make_unique<audiodevice::AudioEngine>(device_);
    if (inputDeviceID) assignAudioInput(*engine, *inputDeviceID);
    const audiodevice::AudioFormat input = engine->inputFormat();
    auto tap =
        av::AVAudioFormat::standardFormat(input.sampleRate, static_cast<av::AVAudioChannelCount>(input.channels));
    if (!tap) throw WhisperError::audioProcessingFailed("Failed to create node format");
    auto live = av::AVAudioFormat::standardFormat(liveSampleRate, 1);
    if (!live) throw WhisperError::audioProcessingFailed("Failed to create desired format");
    auto converter = av::AVAudioConverter::make(*tap, *live);
    if (!converter) throw WhisperError::audioProcessingFailed("Failed to create audio converter");
    if (minBufferLength < 0 || minBufferLength > std::numeric_limits<std::uint32_t>::max()) {
        throw WhisperError::audioProcessingFailed(
            fmt::format("The capture block size {} is outside 0 to 4294967295 frames.", minBufferLength));
    }

    auto capture = std::make_unique<Capture>(std::move(engine), *tap, *live, std::move(*converter));
    Capture* running = capture.get();
    capture->engine->installTap(minBufferLength, [this, running](const float* interleaved, std::int64_t frames,
                                                                 const audiodevice::AudioFormat& format) {
        handleCapturedBlock(*running, interleaved, frames, format);
    });
    capture->engine->start();
    return capture;
}

void AudioProcessor::handleCapturedBlock(Capture& capture, const float* interleaved, std::int64_t frames,
                                         const audiodevice::AudioFormat& format) {
    if (!interleaved || frames <= 0 || format.channels <= 0) return;
    std::vector<float> samples;
    if (format.sampleRate == liveSampleRate) {
        // Already at the live rate: channel 0 as it is.
        samples.resize(static_cast<std::size_t>(frames));
        for (std::int64_t i = 0; i < frames; ++i)
            samples[static_cast<std::size_t>(i)] = interleaved[i * format.channels];
    } else {
        auto block = Buffer::make(capture.tapFormat, static_cast<av::AVAudioFrameCount>(frames));
        auto output =
            Buffer::make(capture.liveFormat, static_cast<av::AVAudioFrameCount>(
                                                 std::ceil(liveSampleRate * frames / format.sampleRate) + 16));
        if (!block || !output) return;
        block->setFrameLength(static_cast<av::AVAudioFrameCount>(frames));
        for (int channel = 0; channel < format.channels; ++channel) {
            for (std::int64_t i = 0; i < frames; ++i) {
                block->floatChannelData()[channel][i] = interleaved[i * format.channels + channel];
            }
        }
        // The block goes in once; the converter keeps what it holds back for
        // the next block instead of ending the stream.
        bool given = false;
        std::optional<av::AVAudioError> error;
        auto status = capture.converter.convert(*output, error, [&](auto, av::AVAudioConverterInputStatus& input) {
            input = given ? av::AVAudioConverterInputStatus::noDataNow : av::AVAudioConverterInputStatus::haveData;
            const Buffer* handed = given ? nullptr : &*block;
            given = true;
            return handed;
        });
        if (status == av::AVAudioConverterOutputStatus::error) {
            Logging::error(std::string("Failed to resample buffer: ") + (error ? error->what() : "unknown error"));
            return;
        }
        samples = convertBufferToArray(*output, 1024);
    }
    suppressInputIfNeeded(samples);
    processBuffer(samples);
}

void AudioProcessor::processBuffer(const std::vector<float>& samples) {
    BufferCallback callback;
    LiveAudioEnergy entry{};
    std::size_t count;
    {
        std::lock_guard guard(liveLock_);
        audioSamples_.insert(audioSamples_.end(), samples.begin(), samples.end());
        float reference = std::numeric_limits<float>::infinity();
        const std::size_t from = audioEnergy_.size() > referenceEntries ? audioEnergy_.size() - referenceEntries : 0;
        for (std::size_t i = from; i < audioEnergy_.size(); ++i) reference = std::min(reference, audioEnergy_[i].avg);
        const AudioEnergy energy = calculateEnergy(samples);
        entry = {calculateRelativeEnergy(samples, reference), energy.avg, energy.max, energy.min};
        audioEnergy_.push_back(entry);
        callback = audioBufferCallback_;
        count = audioSamples_.size();
    }
    if (callback) callback(samples);
    const std::int64_t every = minBufferLength * relativeEnergyWindow;
    if (every > 0 && count % static_cast<std::size_t>(every) == 0) {
        Logging::debug(
            fmt::format("Current audio size: {} samples, most recent buffer: {} samples, most recent "
                        "energy: ({}, {}, {}, {})",
                        count, samples.size(), entry.rel, entry.avg, entry.max, entry.min));
    }
}

void AudioProcessor::startRecordingLive(std::optional<std::uint32_t> inputDeviceID, BufferCallback callback) {
    stopRecording();
    {
        std::lock_guard guard(liveLock_);
        audioSamples_.clear();
        audioEnergy_.clear();
        audioBufferCallback_ = std::move(callback);
    }
    capture_ = setupEngine(inputDeviceID);
    lastInputDevice_ = inputDeviceID;
    paused_ = false;
}

LiveAudioCapture AudioProcessor::startStreamingRecordingLive(std::optional<std::uint32_t> inputDeviceID) {
    auto channel = std::make_shared<LiveAudioChannel>([link = streamLink_] {
        std::lock_guard guard(link->lock);
        if (!link->processor) return;
        link->processor->setAudioBufferCallback({});
        link->processor->stopRecording();
    });
    LiveAudioContinuation continuation(channel);
    try {
        startRecordingLive(inputDeviceID, [continuation](const std::vector<float>& samples) { continuation.yield(samples); });
    } catch (...) {
        continuation.finish(std::current_exception());
    }
    return {std::make_unique<LiveAudioStream>(channel), continuation};
}

void AudioProcessor::pauseRecording() {
    if (!capture_ || paused_) return;
    capture_->engine->stop();
    paused_ = true;
}

void AudioProcessor::resumeRecordingLive(std::optional<std::uint32_t> inputDeviceID, BufferCallback callback) {
    if (inputDeviceID == lastInputDevice_) {
        if (capture_ && paused_) {
            capture_->engine->start();
            paused_ = false;
        }
    } else {
        // The earlier capture stops before the new one replaces it.
        stopRecording();
        capture_ = setupEngine(inputDeviceID);
        paused_ = false;
    }
    if (callback) setAudioBufferCallback(std::move(callback));
}

void AudioProcessor::stopRecording() {
    if (!capture_) return;
    capture_->engine->stop();
    capture_->engine->removeTap();
    capture_.reset();
    paused_ = false;
}

bool AudioProcessor::isRecording() const { return capture_ && !paused_; }

void AudioProcessor::purgeAudioSamples(std::size_t keepingLast) {
    std::lock_guard guard(liveLock_);
    if (audioSamples_.size() > keepingLast) {
        audioSamples_.erase(audioSamples_.begin(), audioSamples_.end() - static_cast<std::ptrdiff_t>(keepingLast));
    }
}

void AudioProcessor::suppressInputIfNeeded(std::vector<float>& samples) const {
    if (isInputSuppressed()) std::fill(samples.begin(), samples.end(), 0.0f);
}

std::vector<float> AudioProcessor::audioSamples() const {
    std::lock_guard guard(liveLock_);
    return audioSamples_;
}

void AudioProcessor::setAudioSamples(std::vector<float> samples) {
    std::lock_guard guard(liveLock_);
    audioSamples_ = std::move(samples);
}

std::vector<LiveAudioEnergy> AudioProcessor::audioEnergy() const {
    std::lock_guard guard(liveLock_);
    return audioEnergy_;
}

void AudioProcessor::setAudioEnergy(std::vector<LiveAudioEnergy> energy) {
    std::lock_guard guard(liveLock_);
    audioEnergy_ = std::move(energy);
}

std::vector<float> AudioProcessor::relativeEnergy() const {
    std::lock_guard guard(liveLock_);
    std::vector<float> relative;
    relative.reserve(audioEnergy_.size());
    for (const LiveAudioEnergy& entry : audioEnergy_) relative.push_back(entry.rel);
    return relative;
}

void AudioProcessor::setAudioBufferCallback(BufferCallback callback) {
    std::lock_guard guard(liveLock_);
    audioBufferCallback_ = std::move(callback);
}

bool AudioProcessor::isInputSuppressed() const {
    std::lock_guard guard(liveLock_);
    return isInputSuppressed_;
}

void AudioProcessor::setInputSuppressed(bool suppressed) {
    std::lock_guard guard(liveLock_);
    isInputSuppressed_ = suppressed;
}

}  // namespace susurrant
