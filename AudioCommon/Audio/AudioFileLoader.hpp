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
namespace AudioFileLoader {

// A canonical 16-bit PCM WAV file, its first channel at its own rate, without
// conversion. Throws the file layer's FileError or AudioLoadError
// (invalidWAVFile, unsupportedFormat "Not PCM format" / "Not 16-bit").
WAVContents loadWAV(const std::filesystem::path& url);

}  // namespace AudioFileLoader

}  // namespace audiocommon
