#include "TidewaterAudio/Shared/AudioSourceFactory.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/AVAudio/AVAudioConverter.hpp"
#include "Platform/AVAudio/AVAudioFile.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "TidewaterAudio/Shared/AudioLimits.hpp"
#include "TidewaterAudio/Shared/AudioSourceError.hpp"

namespace tidewater {

namespace av = platform::avaudio;
namespace fs = std::filesystem;

namespace {

constexpr av::AVAudioFrameCount inputBlock = 16384;

// Removes the temporary file unless the source took it over.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(fs::path path) : path_(std::move(path)) {}
    ~TemporaryFileGuard() {
        if (!kept_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    void keep() { kept_ = true; }

private:
    fs::path path_;
    bool kept_ = false;
};

// Closes the write handle on every path; a failing close is ignored.
class HandleCloser {
public:
    explicit HandleCloser(int handle) : handle_(handle) {}
    ~HandleCloser() { close(); }
    int handle() const { return handle_; }
    void close() {
        if (handle_ >= 0) ::close(handle_);
        handle_ = -1;
    }

private:
    int handle_;
};

void writeAll(int handle, const float* samples, std::size_t count) {
    const char* bytes = reinterpret_cast<const char*>(samples);
    std::size_t remaining = count * sizeof(float);
    while (remaining > 0) {
        const ssize_t written = ::write(handle, bytes, remaining);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0)
            throw std::system_error(errno, std::generic_category(), "Writing the temporary audio file failed");
        bytes += written;
        remaining -= static_cast<std::size_t>(written);
    }
}

}  // namespace

fs::path AudioSourceFactory::makeTemporaryURL() {
    return fs::temp_directory_path() / ("tidewateraudio-streaming-" + platform::identifiers::newUUIDString() + ".raw");
}

std::pair<DiskBackedAudioSampleSource, double> AudioSourceFactory::makeDiskBackedSource(const fs::path& url,
                                                                                        int targetSampleRate) const {
    const auto started = std::chrono::steady_clock::now();
    try {
        const fs::path temporary = makeTemporaryURL();
        TemporaryFileGuard guard(temporary);
        DiskBackedAudioSampleSource source = convertToFile(url, targetSampleRate, temporary);
        guard.keep();
        return {std::move(source), std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()};
    } catch (const AudioSourceError&) {
        throw;
    } catch (const std::exception& error) {
        const std::string text = std::string("Streaming audio source creation failed: ") + error.what();
        logger_.error(text);
        throw AudioSourceError::processingFailed(text);
    }
}

DiskBackedAudioSampleSource AudioSourceFactory::convertToFile(const fs::path& url, int targetSampleRate,
                                                              const fs::path& temporary) const {
    av::AVAudioFile file(url);
    const av::AVAudioFormat input = file.processingFormat();
    const auto output = av::AVAudioFormat::make(av::AVAudioCommonFormat::pcmFormatFloat32,
                                                static_cast<double>(targetSampleRate), 1, false);
    if (!output) {
        throw AudioSourceError::processingFailed(fmt::format("Unsupported target sample rate {} Hz", targetSampleRate));
    }
    // Only the user may read the decoded audio in the shared temporary folder.
    HandleCloser handle(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (handle.handle() < 0) {
        throw AudioSourceError::processingFailed("Failed to create temporary audio buffer at " + temporary.string());
    }
    auto converter = av::AVAudioConverter::make(input, *output);
    if (!converter) {
        throw AudioSourceError::processingFailed("Unsupported audio format " + input.description() +
                                                 "; failed to create converter");
    }
    logger_.debug(fmt::format("Streaming conversion {:.1f}Hz \u00d7 {}ch \u2192 {:.1f}Hz \u00d7 {}ch",
                              input.sampleRate(), input.channelCount(), output->sampleRate(), output->channelCount()));
    std::int64_t written = 0;
    try {
        written = streamConvert(file, *converter, handle.handle());
    } catch (const std::exception& error) {
        logger_.error(std::string("Streaming conversion failed before file mapping: ") + error.what());
        throw;
    }
    handle.close();
    std::error_code sizeError;
    const auto size = fs::file_size(temporary, sizeError);
    if (!sizeError) logger_.debug(fmt::format("Streaming audio temp file size={} bytes", size));
    logger_.debug(fmt::format("Streaming audio total samples={}", written));
    DiskBackedAudioSampleSource source = DiskBackedAudioSampleSource::map(temporary);
    if (source.sampleCount() != written) {
        logger_.warning(fmt::format("Mapped sample count mismatch (reported={}, tracked={}); continuing",
                                    source.sampleCount(), written));
    }
    return source;
}

std::int64_t AudioSourceFactory::streamConvert(av::AVAudioFile& audioFile, av::AVAudioConverter& converter,
                                               int handle) const {
    auto inputBuffer = av::AVAudioPCMBuffer::make(audioFile.processingFormat(), inputBlock);
    if (!inputBuffer) throw AudioSourceError::failedToAllocateBuffer("Input", inputBlock);
    const av::AVAudioFormat& output = converter.outputFormat();
    const double wanted = std::ceil(output.sampleRate() * inputBlock / audioFile.processingFormat().sampleRate());
    const auto capacity = static_cast<av::AVAudioFrameCount>(std::max(wanted, 1024.0));
    auto outputBuffer = av::AVAudioPCMBuffer::make(output, capacity);
    if (!outputBuffer) throw AudioSourceError::failedToAllocateBuffer("Output", static_cast<std::int64_t>(wanted));

    bool inputEnded = false;
    std::optional<std::string> readError;
    const av::AVAudioConverterInputBlock pull = [&](av::AVAudioPacketCount, av::AVAudioConverterInputStatus& status) {
        if (!inputEnded) {
            inputBuffer->setFrameLength(0);
            const std::int64_t remaining = audioFile.length() - audioFile.framePosition();
            if (remaining > 0) {
                try {
                    audioFile.read(*inputBuffer,
                                   static_cast<av::AVAudioFrameCount>(std::min<std::int64_t>(inputBlock, remaining)));
                } catch (const std::exception& error) {
                    readError = error.what();
                    inputBuffer->setFrameLength(0);
                }
            }
            if (inputBuffer->frameLength() > 0) {
                status = av::AVAudioConverterInputStatus::haveData;
                return static_cast<const av::AVAudioPCMBuffer*>(&*inputBuffer);
            }
            inputEnded = true;
        }
        status = av::AVAudioConverterInputStatus::endOfStream;
        return static_cast<const av::AVAudioPCMBuffer*>(nullptr);
    };

    // Nothing to convert; the converter is never started on an empty stream.
    if (audioFile.length() <= 0) return 0;
    const auto limit = static_cast<std::int64_t>(maximumAudioFileSeconds * output.sampleRate());
    std::int64_t total = 0;
    for (;;) {
        outputBuffer->setFrameLength(0);
        std::optional<av::AVAudioError> error;
        const auto status = converter.convert(*outputBuffer, error, pull);
        if (error || status == av::AVAudioConverterOutputStatus::error) {
            throw AudioSourceError::processingFailed(std::string("Audio conversion failed: ") +
                                                     (error ? error->what() : "Unknown error"));
        }
        if (readError) throw AudioSourceError::processingFailed("Failed while reading audio: " + *readError);
        const av::AVAudioFrameCount frames = outputBuffer->frameLength();
        if (frames > 0) {
            if (outputBuffer->floatChannelData() == nullptr) {
                throw AudioSourceError::processingFailed("Missing channel data during conversion");
            }
            writeAll(handle, outputBuffer->floatChannelData()[0], frames);
            total += frames;
            if (total > limit) {
                throw AudioSourceError::processingFailed(
                    fmt::format("The audio is longer than {:.0f} hours", maximumAudioFileSeconds / 3600));
            }
        }
        if (status == av::AVAudioConverterOutputStatus::endOfStream) return total;
        // The input never pauses, so a call that yields nothing and does not
        // end would repeat for ever.
        if (frames == 0)
            throw AudioSourceError::processingFailed("Audio conversion stopped before the end of the audio");
    }
}

}  // namespace tidewater
