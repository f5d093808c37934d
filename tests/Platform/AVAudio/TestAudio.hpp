#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace avaudiotest {

// Runs a program with arguments (no shell); throws when it fails.
void run(const std::vector<std::string>& argv);

// Real audio made once per test process with espeak-ng, sox and ffmpeg in a
// temporary folder: "speech.wav" is 30 s of speech at 44.1 kHz stereo;
// "speech.mp3", ".m4a", ".flac", ".ogg", ".opus" are it encoded; "video.mp4"
// is 10 s of test picture with it as the sound track; "silent-video.mp4" has
// no audio stream.
std::filesystem::path testAudio(const std::string& name);
std::filesystem::path scratchFolder();

}  // namespace avaudiotest
