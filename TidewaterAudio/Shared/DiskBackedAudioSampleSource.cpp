#include "TidewaterAudio/Shared/DiskBackedAudioSampleSource.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TidewaterAudio/Shared/SampleCopy.hpp"

namespace tidewater {

// The mapped bytes; unmaps and removes the file when the last source holding
// it goes away, so an hour of samples (230 MB) never outlives its readers.
class DiskBackedAudioSampleSource::Mapping {
public:
    Mapping(std::filesystem::path file, void* bytes, std::size_t length)
        : file_(std::move(file)), bytes_(bytes), length_(length) {}
    ~Mapping() {
        if (bytes_ != nullptr) munmap(bytes_, length_);
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const float* floats() const { return static_cast<const float*>(bytes_); }
    std::size_t length() const { return length_; }

private:
    std::filesystem::path file_;
    void* bytes_;
    std::size_t length_;
};

DiskBackedAudioSampleSource DiskBackedAudioSampleSource::map(const std::filesystem::path& fileURL) {
    const int descriptor = ::open(fileURL.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + fileURL.string());
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        throw std::system_error(error, std::generic_category(), "Cannot read the size of " + fileURL.string());
    }
    const auto length = static_cast<std::size_t>(status.st_size);
    void* bytes = nullptr;
    if (length > 0) {
        bytes = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (bytes == MAP_FAILED) {
            const int error = errno;
            ::close(descriptor);
            throw std::system_error(error, std::generic_category(), "Cannot map " + fileURL.string());
        }
    }
    ::close(descriptor);
    auto mapping = std::make_shared<Mapping>(fileURL, bytes, length);
    return DiskBackedAudioSampleSource(std::move(mapping), fileURL, static_cast<std::int64_t>(length) / floatStride);
}

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::shared_ptr<Mapping> mapping,
                                                         std::filesystem::path fileURL, std::int64_t sampleCount)
    : mappedData_(std::move(mapping)), fileURL_(std::move(fileURL)), sampleCount_(sampleCount) {}

void DiskBackedAudioSampleSource::copySamples(float* destination, std::int64_t offset, std::int64_t count) const {
    copySampleRange(mappedData_->floats(), sampleCount_, destination, offset, count);
}

void DiskBackedAudioSampleSource::cleanup() const {
    std::error_code ignored;
    std::filesystem::remove(fileURL_, ignored);
}

}  // namespace tidewater
