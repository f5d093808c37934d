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
// length is the container's count where it counts samples (wav, flac,
// mp4/m4a, ogg, mp3 with its header) and an estimate from duration and bit
// rate otherwise (headerless mp3, raw aac). mp3 and opus count their encoder
// padding, so there length can be up to about 50 ms long until a read
// reaches the end; from then on it is the decoded count. Reads never pass a
// counted length (mp4 marks its end padding that way), never fall behind the
// frame position, and a file that states no duration is decoded once at
// opening to count it. A file that ends well before its stated length (cut
// off) throws AVAudioError (damaged) from the read that reaches its end.
//
// Seeks are sample-exact: where the container's timestamps are (wav, flac,
// mp4/m4a, ogg opus) by seeking, elsewhere by decoding from the start.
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
