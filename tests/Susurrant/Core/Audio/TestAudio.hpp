#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace susurrant::testaudio {

// Runs a program with its arguments (no shell) and returns its standard
// output; throws when it cannot start or exits with a failure.
std::string run(const std::vector<std::string>& argv);

// Speech spoken by espeak-ng into a WAV file.
std::filesystem::path speak(const std::filesystem::path& folder, const std::string& name, const std::string& words);

// `sox` with the given arguments.
void sox(const std::vector<std::string>& arguments);

// Any sox-readable file as raw 16 kHz mono floats, converted by sox.
std::vector<float> samplesBySox(const std::filesystem::path& file, const std::filesystem::path& folder);

// The printed output of a numpy script run with Debian's python3; the raw
// float file is the script's first argument.
std::string numpy(const std::string& script, const std::filesystem::path& rawFloats);

void writeRawFloats(const std::filesystem::path& path, const std::vector<float>& samples);

}  // namespace susurrant::testaudio
