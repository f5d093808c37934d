#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AVAudio/AVAudioError.hpp"
#include "Platform/AVAudio/AVAudioFormat.hpp"
#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "Platform/AVAudio/AVAudioTypes.hpp"

struct soxr;

namespace platform::avaudio {

enum class AVAudioConverterInputStatus { haveData, noDataNow, endOfStream };
enum class AVAudioConverterOutputStatus { haveData, inputRanDry, endOfStream, error };

// Asked for input whenever the converter runs out: answers a buffer in the
// converter's input format (read during the call only) with haveData, or
// nullptr with noDataNow or endOfStream.
using AVAudioConverterInputBlock =
    std::function<const AVAudioPCMBuffer*(AVAudioPacketCount packetCount, AVAudioConverterInputStatus& status)>;

// Hands `buffer` over on the first request and ends the stream after, so the
// converter gives out what its resampler still holds instead of being fed
// the same block again. An empty buffer ends the stream at once. The buffer
// must outlive every convert call that uses the block.
AVAudioConverterInputBlock singleBufferInput(const AVAudioPCMBuffer& buffer);

inline constexpr const char* AVSampleRateConverterAlgorithm_Normal = "Normal";
inline constexpr const char* AVSampleRateConverterAlgorithm_Mastering = "Mastering";
inline constexpr const char* AVSampleRateConverterAlgorithm_MinimumPhase = "MinimumPhase";

// Converts a stream of buffers between two PCM formats: sample type,
// interleaving, channel count and rate. Every rate change runs through
// libsoxr at its very-high-quality setting, whatever algorithm and quality
// are set (they are kept for the callers' reading only).
//
// Channels: equal counts map one to one; any count to one channel is the
// average of the input channels; one channel to several copies it to each;
// otherwise output channel i takes input channel i and channels beyond the
// input's are silent.
//
// State (buffered input, the resampler's history, end of stream) carries
// from one convert call to the next until reset(). One object is for one
// thread at a time.
class AVAudioConverter {
public:
    // Nothing when either format is not PCM or no resampler can be made.
    static std::optional<AVAudioConverter> make(const AVAudioFormat& from, const AVAudioFormat& to);

    AVAudioConverter(AVAudioConverter&&) noexcept;
    AVAudioConverter& operator=(AVAudioConverter&&) noexcept;
    ~AVAudioConverter();

    const AVAudioFormat& inputFormat() const { return inputFormat_; }
    const AVAudioFormat& outputFormat() const { return outputFormat_; }
    const std::string& sampleRateConverterAlgorithm() const { return algorithm_; }
    void setSampleRateConverterAlgorithm(std::string algorithm) { algorithm_ = std::move(algorithm); }
    std::int64_t sampleRateConverterQuality() const { return quality_; }
    void setSampleRateConverterQuality(std::int64_t quality) { quality_ = quality; }

    // Fills `output` (in the output format) from its start, pulling input as
    // needed, and sets its frameLength. endOfStream once the input has ended
    // and everything is out (the buffer may still hold the last frames);
    // haveData when the buffer is full; inputRanDry when the input had
    // nothing now and no frames came out; error with `error` set.
    AVAudioConverterOutputStatus convert(AVAudioPCMBuffer& output, std::optional<AVAudioError>& error,
                                         const AVAudioConverterInputBlock& input);
    // Forgets buffered input and the end of stream, for a new stream.
    void reset();

private:
    struct SoxrDeleter {
        void operator()(soxr* resampler) const;
    };

    AVAudioConverter(const AVAudioFormat& from, const AVAudioFormat& to, std::unique_ptr<soxr, SoxrDeleter> resampler);
    static std::unique_ptr<soxr, SoxrDeleter> makeResampler(const AVAudioFormat& from, const AVAudioFormat& to);

    void take(const AVAudioPCMBuffer& buffer);
    float mappedSample(const AVAudioPCMBuffer& buffer, AVAudioChannelCount channel, AVAudioFrameCount frame) const;
    AVAudioFrameCount pendingFrames() const;
    void consumePending(AVAudioFrameCount frames);
    // Moves frames into `planes` from `filled` on; answers how many.
    AVAudioFrameCount produce(const std::vector<float*>& planes, AVAudioFrameCount filled, AVAudioFrameCount room);
    AVAudioPacketCount packetsFor(AVAudioFrameCount outputFrames) const;

    AVAudioFormat inputFormat_;
    AVAudioFormat outputFormat_;
    std::unique_ptr<soxr, SoxrDeleter> resampler_;
    std::string algorithm_ = AVSampleRateConverterAlgorithm_Normal;
    std::int64_t quality_ = 64;

    std::vector<std::vector<float>> pending_;  // input frames already in the output's channels
    std::size_t pendingOffset_ = 0;
    bool inputEnded_ = false;
    bool finished_ = false;
};

}  // namespace platform::avaudio
