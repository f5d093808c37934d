#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace audiocommon {

enum class ResampleQuality { standard, mastering };

struct WAVContents {
    std::vector<float> samples;
    std::int64_t sampleRate = 0;
};

// Audio files to float samples at a chosen rate, and sample lists between rates.
// A resampling that fails throws AudioLoadError (resamplingFailed): audio at
// the wrong rate is never handed on as if it were converted.
namespace AudioFileLoader {

// The first channel of any file the decoder reads, at `targetSampleRate`.
// Throws AVAudioError for a file that cannot be opened or read, AudioLoadError otherwise.
std::vector<float> load(const std::filesystem::path& url, std::int64_t targetSampleRate,
                        ResampleQuality quality = ResampleQuality::standard);
// The first two channels (a mono file gives its channel twice).
std::vector<std::vector<float>> loadStereo(const std::filesystem::path& url, std::int64_t targetSampleRate,
                                           ResampleQuality quality = ResampleQuality::standard);
// Exactly round(n · to / from) samples; the input itself when the rates are equal or it is empty.
std::vector<float> resample(const std::vector<float>& samples, std::int64_t from, std::int64_t to,
                            ResampleQuality quality = ResampleQuality::standard);
// Two channels of one length convert together; other shapes channel by channel.
std::vector<std::vector<float>> resampleStereo(const std::vector<std::vector<float>>& channels, std::int64_t from,
                                               std::int64_t to, ResampleQuality quality = ResampleQuality::standard);

// A canonical 16-bit PCM WAV file, its first channel at its own rate, without
// conversion. Throws the file layer's FileError or AudioLoadError
// (invalidWAVFile, unsupportedFormat "Not PCM format" / "Not 16-bit").
WAVContents loadWAV(const std::filesystem::path& url);

}  // namespace AudioFileLoader

}  // namespace audiocommon
