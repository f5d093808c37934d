#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace audiocommon {

// Saves float samples as a canonical 16-bit PCM WAV file (44-byte header),
// the layout AudioFileLoader::loadWAV reads. Samples are clamped to [−1, 1]
// and scaled by 32767 (truncated), so −1 gives −32767 and NaN gives 32767.
// The file is written in one piece and replaces what was there; a failure
// throws the file layer's FileError; audio too long for the header throws platform::Error.
namespace WAVWriter {

void write(const std::vector<float>& samples, std::int64_t sampleRate, const std::filesystem::path& destination);
// Frames up to the shorter channel, left then right.
void writeStereo(const std::vector<float>& left, const std::vector<float>& right, std::int64_t sampleRate,
                 const std::filesystem::path& destination);

}  // namespace WAVWriter

}  // namespace audiocommon
