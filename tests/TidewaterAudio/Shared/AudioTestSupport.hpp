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

}  // namespace audiotests
