#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "Platform/AVAudio/AVAudioError.hpp"
#include "Platform/AVAudio/AVAudioTypes.hpp"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace platform::avaudio {

// The best audio stream of one media file, decoded by FFmpeg into planar
// float frames and counted from the first frame the decoder delivers (so
// encoder priming that FFmpeg trims is not counted). Errors are AVAudioError
// and name the file.
class MediaDecoder {
public:
    explicit MediaDecoder(std::filesystem::path path);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    double sampleRate() const { return sampleRate_; }
    AVAudioChannelCount channelCount() const { return channelCount_; }
    AVAudioCommonFormat encodedCommonFormat() const { return encodedFormat_; }
    bool encodedInterleaved() const { return encodedInterleaved_; }
    // The container's length in frames, or nothing when it states none.
    // exactLength() says whether it counts samples rather than estimating.
    std::optional<AVAudioFramePosition> declaredLength() const { return declaredLength_; }
    bool exactLength() const { return exactLength_; }

    AVAudioFramePosition position() const { return position_; }
    // Moves to frame `target`; throws positionOutOfRange past the decoded end.
    void seek(AVAudioFramePosition target);
    // Copies up to `frames` frames into one pointer per channel; 0 at the end.
    AVAudioFrameCount read(const std::vector<float*>& channels, AVAudioFrameCount frames);
    // Decodes to the end and answers the frame count; leaves the position there.
    AVAudioFramePosition countToEnd();

private:
    void open();
    void close();
    void openStream();
    void takeFirstFrame();
    void readDeclaredLength();
    bool decodeFrame();
    bool receiveFrame();
    void appendFrame();
    void discardPending(AVAudioFramePosition frames);
    AVAudioFramePosition pendingFrames() const;
    void noteDecodeError(int ffmpegError);
    void checkComplete() const;
    bool seekByTimestamp(AVAudioFramePosition target);
    void rewind();
    void skipTo(AVAudioFramePosition target);
    AVAudioError error(AVAudioError::Code code, const std::string& what) const;

    std::filesystem::path path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* unpack_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int streamIndex_ = -1;
    int sampleRate_ = 0;
    AVAudioChannelCount channelCount_ = 0;
    AVAudioCommonFormat encodedFormat_ = AVAudioCommonFormat::otherFormat;
    bool encodedInterleaved_ = false;
    std::optional<AVAudioFramePosition> declaredLength_;
    bool exactLength_ = false;

    bool draining_ = false;
    bool finished_ = false;
    bool firstFrameSeen_ = false;
    long long startTimestamp_ = 0;  // of the first frame, where position 0 lies
    int decodeErrors_ = 0;
    int unpackFormat_ = -1;

    std::vector<std::vector<float>> pending_;
    std::size_t pendingOffset_ = 0;
    AVAudioFramePosition position_ = 0;
};

}  // namespace platform::avaudio
