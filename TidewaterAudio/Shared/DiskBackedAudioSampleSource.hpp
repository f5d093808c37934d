#pragma once

#include <filesystem>
#include <memory>

#include "TidewaterAudio/Shared/AudioSampleSource.hpp"

namespace tidewater {

// Samples in a temporary file of raw native-endian floats, memory-mapped.
// Copies share the mapping and the file; the file is removed by cleanup()
// or, at the latest, when the last copy goes away.
class DiskBackedAudioSampleSource : public AudioSampleSource {
public:
    // Maps the file and takes ownership of it. Throws std::system_error when
    // it cannot be opened or mapped (the file is then left to the caller).
    static DiskBackedAudioSampleSource map(const std::filesystem::path& fileURL);

    std::int64_t sampleCount() const override { return sampleCount_; }
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override;
    const std::filesystem::path& fileURL() const { return fileURL_; }
    static constexpr std::int64_t floatStride = 4;
    // Removes the file now; a failure is ignored. No copy may be read after.
    void cleanup() const;

private:
    class Mapping;
    DiskBackedAudioSampleSource(std::shared_ptr<Mapping> mapping, std::filesystem::path fileURL,
                                std::int64_t sampleCount);

    std::shared_ptr<Mapping> mappedData_;
    std::filesystem::path fileURL_;
    std::int64_t sampleCount_;
};

}  // namespace tidewater
