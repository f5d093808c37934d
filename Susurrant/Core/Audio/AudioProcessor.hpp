#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AVAudio/AVAudioConverter.hpp"
#include "Platform/AVAudio/AVAudioFile.hpp"
#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/Audio/AudioInputConfig.hpp"
#include "Susurrant/Core/Audio/AudioProcessing.hpp"
#include "Susurrant/Core/Outcome.hpp"

namespace susurrant {

// The energy triple of a signal: root mean square, largest and smallest
// magnitude.
struct AudioEnergy {
    float avg;
    float max;
    float min;
};

// The package's audio stage: loading files as 16 kHz mono samples and the
// energy measures over such samples. Every failure to open, read or convert
// a file is a WhisperError (loadAudioFailed or audioProcessingFailed).
class AudioProcessor : public AudioProcessing {
public:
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
};

}  // namespace susurrant
