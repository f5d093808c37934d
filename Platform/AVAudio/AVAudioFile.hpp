#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/AVAudio/AVAudioFormat.hpp"
#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"
#include "Platform/AVAudio/AVAudioTypes.hpp"

namespace platform::avaudio {

class MediaDecoder;

// An audio file (or the audio of a video file) opened for reading: any
// container and codec FFmpeg decodes, delivered in the processing format at
// the file's own rate and channel count.
//
// length is the container's count of frames where it counts samples (wav,
// flac, mp4/m4a, ogg, mp3 with its header) and an estimate from duration and
// bit rate otherwise (headerless mp3, raw aac). Either way it becomes the
// decoded count once a read reaches the end, and it never falls below the
// frame position. A file that states no duration is decoded once at opening
// to count it. Reading stops at the decoded end; a file that ends well before
// its stated length throws AVAudioError (damaged) there.
//
// One object is for one thread at a time; separate objects are independent.
class AVAudioFile {
public:
    // Processing format: Float32, deinterleaved.
    explicit AVAudioFile(const std::filesystem::path& url);
    AVAudioFile(const std::filesystem::path& url, AVAudioCommonFormat commonFormat, bool interleaved);
    ~AVAudioFile();
    AVAudioFile(const AVAudioFile&) = delete;
    AVAudioFile& operator=(const AVAudioFile&) = delete;
    AVAudioFile(AVAudioFile&&) noexcept;
    AVAudioFile& operator=(AVAudioFile&&) noexcept;

    const std::filesystem::path& url() const { return url_; }
    // The encoded layout; otherFormat for compressed codecs.
    const AVAudioFormat& fileFormat() const { return *fileFormat_; }
    const AVAudioFormat& processingFormat() const { return *processingFormat_; }
    AVAudioFramePosition length() const { return length_; }
    AVAudioFramePosition framePosition() const;
    // Throws AVAudioError (positionOutOfRange) before 0 or after length.
    void setFramePosition(AVAudioFramePosition position);

    // Fills the buffer from the read position, up to its capacity (or
    // `frames`), and sets its frameLength to what was read: 0 at the end.
    // The buffer must be in the processing format.
    void read(AVAudioPCMBuffer& buffer);
    void read(AVAudioPCMBuffer& buffer, AVAudioFrameCount frames);

private:
    void readConverted(AVAudioPCMBuffer& buffer, AVAudioFrameCount frames);

    std::filesystem::path url_;
    std::unique_ptr<MediaDecoder> decoder_;
    std::optional<AVAudioFormat> fileFormat_;
    std::optional<AVAudioFormat> processingFormat_;
    AVAudioFramePosition length_ = 0;
};

}  // namespace platform::avaudio
