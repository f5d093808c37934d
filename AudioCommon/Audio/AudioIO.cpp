#include "AudioCommon/Audio/AudioIO.hpp"

#include <cmath>

#include <fmt/format.h>

#include "Platform/AVAudio/AVAudioConverter.hpp"
#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"

namespace audiocommon {

namespace av = platform::avaudio;
namespace audiodevice = platform::audiodevice;

struct AudioIO::Capture {
    Capture(av::AVAudioFormat mono, av::AVAudioFormat target, av::AVAudioConverter resampler, std::int64_t rate,
            std::function<void(const std::vector<float>&)> handler)
        : monoFormat(mono), targetFormat(target), converter(std::move(resampler)), targetSampleRate(rate),
          onSamples(std::move(handler)) {}

    av::AVAudioFormat monoFormat;
    av::AVAudioFormat targetFormat;
    av::AVAudioConverter converter;
    std::int64_t targetSampleRate;
    std::function<void(const std::vector<float>&)> onSamples;
    std::atomic<float> audioLevel = 0;

    // One tap block: its first channel converted to the target rate.
    void process(const float* interleaved, std::int64_t frames, const audiodevice::AudioFormat& format) {
        if (frames <= 0 || !interleaved) return;
        auto mono = av::AVAudioPCMBuffer::make(monoFormat, static_cast<av::AVAudioFrameCount>(frames));
        if (!mono) return;
        mono->setFrameLength(static_cast<av::AVAudioFrameCount>(frames));
        for (std::int64_t i = 0; i < frames; ++i) mono->floatChannelData()[0][i] = interleaved[i * format.channels];
        const auto capacity = static_cast<av::AVAudioFrameCount>(
            std::floor(static_cast<double>(targetSampleRate) * static_cast<double>(frames) / monoFormat.sampleRate()));
        if (capacity == 0) return;
        auto output = av::AVAudioPCMBuffer::make(targetFormat, capacity);
        if (!output) return;
        // The block is handed over once: handing it again would repeat its samples.
        bool handedOver = false;
        std::optional<av::AVAudioError> error;
        auto status = converter.convert(*output, error, [&](av::AVAudioPacketCount, av::AVAudioConverterInputStatus& input) {
            input = handedOver ? av::AVAudioConverterInputStatus::noDataNow : av::AVAudioConverterInputStatus::haveData;
            const av::AVAudioPCMBuffer* given = handedOver ? nullptr : &*mono;
            handedOver = true;
            return given;
        });
        if (error || status == av::AVAudioConverterOutputStatus::error || output->frameLength() == 0) return;
        const float* data = output->floatChannelData()[0];
        std::vector<float> samples(data, data + output->frameLength());
        double squares = 0;
        for (float x : samples) squares += static_cast<double>(x) * x;
        audioLevel = static_cast<float>(std::sqrt(squares / static_cast<double>(samples.size())));
        onSamples(samples);
    }
};

AudioIO::AudioIO(bool enableAEC, double playbackSampleRate, std::shared_ptr<audiodevice::AudioDevice> device,
                 TimerFactory timers)
    : player_(device, std::move(timers)),
      enableAEC_(enableAEC),
      playbackSampleRate_(playbackSampleRate),
      device_(std::move(device)) {}

AudioIO::~AudioIO() { stopMicrophone(); }

float AudioIO::audioLevel() const { return capture_ ? capture_->audioLevel.load() : 0.0f; }

const Logger& AudioIO::log() {
    static const Logger logger("audio.lurgate", "AudioIO");
    return logger;
}

void AudioIO::fail(const std::string& message) { microphoneState_ = {MicrophoneState::Kind::error, message}; }

void AudioIO::startMicrophone(std::int64_t targetSampleRate, std::function<void(const std::vector<float>&)> onSamples) {
    stopMicrophone();
    auto engine = std::make_unique<audiodevice::AudioEngine>(device_);
    audiodevice::AudioFormat hardware;
    try {
        hardware = engine->inputFormat();
    } catch (const audiodevice::AudioDeviceError& error) {
        fail(error.what());
        throw;
    }
    auto mono = av::AVAudioFormat::standardFormat(hardware.sampleRate, 1);
    if (!mono) return fail("Cannot create mono format");
    auto target = av::AVAudioFormat::standardFormat(static_cast<double>(targetSampleRate), 1);
    if (!target) return fail("Cannot create target format");
    auto converter = av::AVAudioConverter::make(*mono, *target);
    if (!converter) return fail("Cannot create resampler");
    auto capture = std::make_shared<Capture>(*mono, *target, std::move(*converter), targetSampleRate,
                                             std::move(onSamples));
    std::weak_ptr<Capture> weak = capture;
    engine->installTap(1024, [weak](const float* interleaved, std::int64_t frames, const audiodevice::AudioFormat& format) {
        if (auto alive = weak.lock()) alive->process(interleaved, frames, format);
    });
    if (!av::AVAudioFormat::standardFormat(playbackSampleRate_, 1)) return;
    player_.attach(*engine, playbackSampleRate_);
    try {
        engine->start();
    } catch (const audiodevice::AudioDeviceError& error) {
        player_.detach(*engine);
        fail(error.what());
        throw;
    }
    engine_ = std::move(engine);
    capture_ = std::move(capture);
    microphoneState_ = {MicrophoneState::Kind::running, ""};
    log().info(fmt::format("Microphone started at {}Hz, player at {:f}Hz", targetSampleRate, playbackSampleRate_));
}

void AudioIO::stopMicrophone() {
    if (engine_) {
        engine_->removeTap();
        player_.detach(*engine_);
        engine_->stop();
    }
    engine_.reset();
    capture_.reset();
    microphoneState_ = {MicrophoneState::Kind::stopped, ""};
}

}  // namespace audiocommon
