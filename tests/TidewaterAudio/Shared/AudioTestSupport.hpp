#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace audiotests {

// A LibriVox reading of the pocketsphinx test data: 16 kHz mono speech.
std::filesystem::path librivoxReading();

// Runs a shell command; fails the test when it exits non-zero.
void run(const std::string& command);

std::vector<float> readFloats(const std::filesystem::path& path);
void writeFloats(const std::filesystem::path& path, const std::vector<float>& samples);

// The samples of any file sox reads, as mono float at its own rate, decoded
// by sox so that the code under test is not its own reference.
std::vector<float> soxSamples(const std::filesystem::path& audioFile, const std::filesystem::path& scratchFolder);

// Speech made by espeak-ng (22050 Hz mono WAV), about 3.7 s long.
std::filesystem::path makeSpeech(const std::filesystem::path& folder);
// Re-encodes `input` with ffmpeg into `output` (the extension picks the
// container) with the given options, e.g. "-ar 44100 -ac 2".
std::filesystem::path encode(const std::filesystem::path& input, const std::filesystem::path& output,
                             const std::string& options);
// ffmpeg's own decode to mono float at `rate`, a reference independent of
// the code under test.
std::vector<float> ffmpegSamples(const std::filesystem::path& input, int rate, const std::filesystem::path& scratch);
// Pearson correlation of the common prefix.
double correlation(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace audiotests
