#pragma once

#include <filesystem>
#include <utility>

#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/DiskBackedAudioSampleSource.hpp"

namespace platform::avaudio {
class AVAudioConverter;
class AVAudioFile;
}  // namespace platform::avaudio

namespace tidewater {

// Decodes any audio file into a memory-mapped temporary file of mono floats
// at the target rate, block by block, so the decoded signal never has to be
// held in memory at once.
class AudioSourceFactory {
public:
    // The source and the seconds the conversion took. Every failure is an
    // AudioSourceError, and removes the partly written file.
    std::pair<DiskBackedAudioSampleSource, double> makeDiskBackedSource(const std::filesystem::path& url,
                                                                        int targetSampleRate) const;

private:
    static std::filesystem::path makeTemporaryURL();
    std::int64_t streamConvert(platform::avaudio::AVAudioFile& audioFile,
                               platform::avaudio::AVAudioConverter& converter, int handle) const;
    DiskBackedAudioSampleSource convertToFile(const std::filesystem::path& url, int targetSampleRate,
                                              const std::filesystem::path& temporary) const;

    AppLogger logger_{"AudioSourceFactory"};
};

}  // namespace tidewater
