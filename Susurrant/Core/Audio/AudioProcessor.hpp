#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AVAudio/AVAudioConverter.hpp"
#include "Platform/AVAudio/AVAudioFile.hpp"
#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "Platform/AudioDevice/AudioDevice.hpp"
#include "Platform/AudioDevice/AudioEngine.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/Audio/AudioDevice.hpp"
#include "Susurrant/Core/Audio/AudioInputConfig.hpp"
#include "Susurrant/Core/Audio/AudioProcessing.hpp"
#include "Susurrant/Core/Audio/LiveAudioStream.hpp"
#include "Susurrant/Core/Outcome.hpp"

namespace susurrant {

// The energy triple of a signal: root mean square, largest and smallest
// magnitude.
struct AudioEnergy {
    float avg;
    float max;
    float min;
};

// The energies of one captured buffer: relative to the quietest of the
// twenty before it, then the energy triple.
struct LiveAudioEnergy {
    float rel;
    float avg;
    float max;
    float min;

    bool operator==(const LiveAudioEnergy&) const = default;
};

// A streaming capture as it is handed out: the reader's stream and the
// continuation the capture yields into.
struct LiveAudioCapture {
    std::unique_ptr<LiveAudioStream> stream;
    LiveAudioContinuation continuation;
};

// The package's audio stage: loading files as 16 kHz mono samples, the
// energy measures over such samples, and live capture from the input device
// into a growing buffer. Every failure to open, read or convert a file is a
// WhisperError (loadAudioFailed or audioProcessingFailed).
//
// Capture: the device's thread appends to the live buffer while any other
// thread reads it; both sides go through one lock, and reads take copies.
class AudioProcessor : public AudioProcessing {
public:
    using BufferCallback = std::function<void(const std::vector<float>&)>;

    // Capture runs on `device`; none: the default input through PortAudio,
    // opened when recording starts.
    explicit AudioProcessor(std::shared_ptr<platform::audiodevice::AudioDevice> device = nullptr);
    ~AudioProcessor() override;
    AudioProcessor(const AudioProcessor&) = delete;
    AudioProcessor& operator=(const AudioProcessor&) = delete;

    using Buffer = platform::avaudio::AVAudioPCMBuffer;
    using File = platform::avaudio::AVAudioFile;

    // 30 s at 44.1 kHz: the frames read and converted at a time.
    static constexpr platform::avaudio::AVAudioFrameCount defaultMaxReadFrameSize = 1'323'000;
    // Seconds of a long file loaded and turned into samples at a time.
    static constexpr double pieceSeconds = 600;

    // [start, end) of the file at 16 kHz mono; a start after the end, or
    // past the file, is refused.
    static Buffer loadAudio(const std::string& path, const ChannelMode& channelMode,
                            std::optional<double> startTime = std::nullopt, std::optional<double> endTime = std::nullopt,
                            std::optional<platform::avaudio::AVAudioFrameCount> maxReadFrameSize = std::nullopt);
    static Buffer loadAudio(File& file, const ChannelMode& channelMode, std::optional<double> startTime = std::nullopt,
                            std::optional<double> endTime = std::nullopt,
                            std::optional<platform::avaudio::AVAudioFrameCount> maxReadFrameSize = std::nullopt);
    // Every file at once, each on its own thread; the outcomes in path order.
    static std::vector<Outcome<std::vector<float>>> loadAudio(const std::vector<std::string>& paths,
                                                              const ChannelMode& channelMode);
    // The file's samples at 16 kHz mono, loaded in pieces of at most ten minutes.
    static std::vector<float> loadAudioAsFloatArray(const std::string& path,
                                                    const ChannelMode& channelMode = ChannelMode::sumChannels(),
                                                    std::optional<double> startTime = std::nullopt,
                                                    std::optional<double> endTime = std::nullopt);

    // From the file's read position, block by block, each block mixed to
    // mono and converted on its own; nothing when any block fails.
    static std::optional<Buffer> resampleAudio(File& file, double toSampleRate,
                                               platform::avaudio::AVAudioChannelCount channelCount,
                                               const ChannelMode& channelMode,
                                               std::optional<platform::avaudio::AVAudioFrameCount> frameCount,
                                               platform::avaudio::AVAudioFrameCount maxReadFrameSize);
    static std::optional<Buffer> convertToMono(const Buffer& buffer, const ChannelMode& mode);
    static std::optional<Buffer> resampleAudio(const Buffer& buffer, double toSampleRate,
                                               platform::avaudio::AVAudioChannelCount channelCount);
    // Throws WhisperError (audioProcessingFailed).
    static Buffer resampleBuffer(const Buffer& buffer, platform::avaudio::AVAudioConverter& converter);
    // Channel 0 in chunks of `chunkSize` frames, each cleared once copied.
    static std::vector<float> convertBufferToArray(Buffer& buffer, std::int64_t chunkSize);

    // `toLength` samples from `startAt` as a Float32 array, zero-padded past
    // the end; nothing (and an error line) for a start outside the samples.
    static std::optional<platform::coreml::MLMultiArray> padOrTrimAudio(const std::vector<float>& samples,
                                                                        std::int64_t startAt, std::int64_t toLength,
                                                                        bool saveSegment = false);
    std::optional<platform::coreml::MLMultiArray> padOrTrim(const std::vector<float>& samples, std::int64_t startAt,
                                                            std::int64_t toLength) const override;

    // The root mean square; 0 for no samples.
    static float calculateAverageEnergy(const std::vector<float>& signal);
    static AudioEnergy calculateEnergy(const std::vector<float>& signal);
    // The level in dB placed between the reference (−60 dB when none) and
    // full scale, clamped to 0 … 1.
    static float calculateRelativeEnergy(const std::vector<float>& signal, std::optional<float> reference = std::nullopt);
    // Chunk i measures [i × length, i × length + length + overlap), cut at
    // the end of the signal; voiced when strictly above the threshold.
    static std::vector<bool> calculateVoiceActivityInChunks(const std::vector<float>& signal, std::int64_t chunkCount,
                                                            std::int64_t frameLengthSamples,
                                                            std::int64_t frameOverlapSamples, float energyThreshold);
    // The voiced stretches by the default energy detector.
    static std::vector<std::pair<std::int64_t, std::int64_t>> calculateNonSilentChunks(const std::vector<float>& signal);
    // Whether the older part of the newest `nextBufferInSeconds` of live
    // energies (one per 0.1 s) rises above the threshold.
    static bool isVoiceDetected(const std::vector<float>& energies, float nextBufferInSeconds, float silenceThreshold);

    // ---- Live capture
    // The inputs that can record, in the sound system's order; none (and an
    // error line) when it cannot be asked. None given: the sound system's own.
    static std::vector<AudioDevice> getAudioDevices(std::shared_ptr<platform::audiodevice::AudioDevice> device = nullptr);
    // Linux asks no permission to record.
    static bool requestRecordPermission() { return true; }

    // Starts a fresh capture: the live buffer and energies emptied, a
    // running capture stopped first. A device id that cannot be chosen is
    // logged and the input stays the one the device had.
    // Throws AudioDeviceError when there is no input device or it will not
    // start, WhisperError::audioProcessingFailed when its format cannot be
    // converted; the buffers then stay empty.
    void startRecordingLive(std::optional<std::uint32_t> inputDeviceID = std::nullopt, BufferCallback callback = {});
    // A capture whose blocks arrive on the returned stream. It never throws:
    // a capture that will not start ends the stream with its error. Ending
    // the stream stops the capture and clears the callback; the processor
    // must be used from one thread at a time, the stream's reader included.
    LiveAudioCapture startStreamingRecordingLive(std::optional<std::uint32_t> inputDeviceID = std::nullopt);
    void pauseRecording();
    // The same device restarts the paused capture (nothing without one);
    // another one starts a new capture with the buffers kept. A given
    // callback replaces the current one.
    void resumeRecordingLive(std::optional<std::uint32_t> inputDeviceID = std::nullopt, BufferCallback callback = {});
    void stopRecording() override;
    bool isRecording() const;

    // Appends converted samples and their energies, then hands them to the
    // callback; what each captured buffer goes through.
    void processBuffer(const std::vector<float>& samples);
    // Keeps the newest `count` samples; the energies stay.
    void purgeAudioSamples(std::size_t keepingLast);
    void suppressInputIfNeeded(std::vector<float>& samples) const;

    std::vector<float> audioSamples() const;
    void setAudioSamples(std::vector<float> samples);
    std::vector<LiveAudioEnergy> audioEnergy() const;
    void setAudioEnergy(std::vector<LiveAudioEnergy> energy);
    std::vector<float> relativeEnergy() const;
    void setAudioBufferCallback(BufferCallback callback);
    bool isInputSuppressed() const;
    void setInputSuppressed(bool suppressed);

    // With minBufferLength, how often the progress line is logged.
    int relativeEnergyWindow = 20;
    // The block size asked of the input, in its own frames.
    std::int64_t minBufferLength = 1600;

private:
    struct Capture;
    // How a stream reaches the processor that made it, cut when the
    // processor goes first.
    struct StreamLink {
        std::mutex lock;
        AudioProcessor* processor;
    };

    std::unique_ptr<Capture> setupEngine(std::optional<std::uint32_t> inputDeviceID);
    static void assignAudioInput(platform::audiodevice::AudioEngine& engine, std::uint32_t inputDeviceID);
    void handleCapturedBlock(Capture& capture, const float* interleaved, std::int64_t frames,
                             const platform::audiodevice::AudioFormat& format);

    std::shared_ptr<platform::audiodevice::AudioDevice> device_;
    // The capture under way, running or paused; changed by the caller's
    // thread only, never by the device's.
    std::unique_ptr<Capture> capture_;
    std::optional<std::uint32_t> lastInputDevice_;
    bool paused_ = false;
    std::shared_ptr<StreamLink> streamLink_;

    mutable std::mutex liveLock_;
    std::vector<float> audioSamples_;
    std::vector<LiveAudioEnergy> audioEnergy_;
    BufferCallback audioBufferCallback_;
    bool isInputSuppressed_ = false;
};

}  // namespace susurrant
