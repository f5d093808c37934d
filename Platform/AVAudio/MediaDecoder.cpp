#include "Platform/AVAudio/MediaDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include "Platform/AVAudio/FFmpegLog.hpp"

namespace platform::avaudio {

namespace {

// A week of audio: longer declared durations come from damaged headers.
constexpr double longestDurationSeconds = 7.0 * 24 * 3600;
// A stream with more damaged packets than this is not worth decoding on.
constexpr int mostDecodeErrors = 64;
// Forward seeks shorter than this decode through instead of seeking.
constexpr double longestDecodedSkipSeconds = 30.0;
// Decoded and dropped before a seek target, so the decoder's overlap and bit
// reservoir are filled as they would be reading from the start.
constexpr double prerollSeconds = 0.5;
// Demuxers whose timestamps after a seek are sample-exact; elsewhere (raw
// mp3 and aac guess from the byte position, vorbis and matroska round) a
// backward or far seek decodes from the start instead.
bool hasExactTimestamps(const AVFormatContext* format, AVCodecID codec) {
    const std::string name = format->iformat->name;
    if (name == "ogg") return codec == AV_CODEC_ID_OPUS || codec == AV_CODEC_ID_FLAC;
    return name == "wav" || name == "w64" || name == "flac" || name == "aiff" || name.starts_with("mov,");
}

// FFmpeg sizes a WAV file's audio by the bytes present, which hides a cut-off
// file; the data chunk's own size says how much there should be. Nothing when
// the size is a streaming writer's placeholder or the header is unusual.
std::optional<std::uint64_t> wavDataSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> header(65536);
    in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    header.resize(static_cast<std::size_t>(in.gcount()));
    auto word = [&](std::size_t at) {
        return std::uint32_t{header[at]} | std::uint32_t{header[at + 1]} << 8 | std::uint32_t{header[at + 2]} << 16 |
               std::uint32_t{header[at + 3]} << 24;
    };
    if (header.size() < 12 || std::memcmp(header.data(), "RIFF", 4) != 0) return std::nullopt;
    for (std::size_t at = 12; at + 8 <= header.size();) {
        std::uint32_t size = word(at + 4);
        if (std::memcmp(header.data() + at, "data", 4) == 0) {
            if (size == 0 || size == 0xFFFFFFFFu) return std::nullopt;
            return size;
        }
        at += 8 + std::size_t{size} + (size & 1);
    }
    return std::nullopt;
}

std::string ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

AVAudioCommonFormat commonFormatOf(AVSampleFormat format) {
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_S16: return AVAudioCommonFormat::pcmFormatInt16;
        case AV_SAMPLE_FMT_S32: return AVAudioCommonFormat::pcmFormatInt32;
        case AV_SAMPLE_FMT_FLT: return AVAudioCommonFormat::pcmFormatFloat32;
        case AV_SAMPLE_FMT_DBL: return AVAudioCommonFormat::pcmFormatFloat64;
        default: return AVAudioCommonFormat::otherFormat;
    }
}

}  // namespace

MediaDecoder::MediaDecoder(std::filesystem::path path) : path_(std::move(path)) {
    FFmpegLog::install();
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path_, ignored)) {
        throw error(AVAudioError::Code::fileNotFound, "There is no audio file there; check the path.");
    }
    try {
        open();
        readDeclaredLength();
    } catch (...) {
        close();
        throw;
    }
}

MediaDecoder::~MediaDecoder() { close(); }

AVAudioError MediaDecoder::error(AVAudioError::Code code, const std::string& what) const {
    return AVAudioError(code, fmt::format("Cannot read audio from {}: {}", path_.string(), what));
}

void MediaDecoder::open() {
    openStream();
    position_ = 0;
    pending_.assign(channelCount_, {});
    pendingOffset_ = 0;
    takeFirstFrame();
}

void MediaDecoder::close() {
    swr_free(&unpack_);
    unpackFormat_ = -1;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    draining_ = false;
    finished_ = false;
    decodeErrors_ = 0;
}

void MediaDecoder::openStream() {
    int status = avformat_open_input(&format_, path_.c_str(), nullptr, nullptr);
    if (status < 0) {
        throw error(AVAudioError::Code::cannotOpen,
                    fmt::format("it is not a media file FFmpeg can open ({}); check the file or convert it to WAV.",
                                ffmpegText(status)));
    }
    status = avformat_find_stream_info(format_, nullptr);
    if (status < 0) {
        throw error(AVAudioError::Code::damaged,
                    fmt::format("its streams cannot be read ({}); the file may be damaged.", ffmpegText(status)));
    }
    streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex_ < 0) {
        throw error(AVAudioError::Code::noAudioStream, "the file holds no audio stream; choose a file with sound.");
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVCodecParameters* parameters = format_->streams[streamIndex_]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    const char* codecName = avcodec_get_name(parameters->codec_id);
    codec_ = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!codec_ || avcodec_parameters_to_context(codec_, parameters) < 0) {
        throw error(AVAudioError::Code::unsupportedCodec,
                    fmt::format("its audio is encoded as '{}', which this build cannot decode; convert it to WAV or "
                                "FLAC first.",
                                codecName));
    }
    codec_->thread_count = 1;
    codec_->pkt_timebase = format_->streams[streamIndex_]->time_base;
    status = avcodec_open2(codec_, decoder, nullptr);
    if (status < 0) {
        throw error(AVAudioError::Code::unsupportedCodec,
                    fmt::format("its '{}' audio cannot be decoded ({}); convert it to WAV or FLAC first.", codecName,
                                ffmpegText(status)));
    }
    if (!firstFrameSeen_) {
        sampleRate_ = parameters->sample_rate;
        channelCount_ = static_cast<AVAudioChannelCount>(std::max(parameters->ch_layout.nb_channels, 0));
        encodedFormat_ = commonFormatOf(codec_->sample_fmt);
        encodedInterleaved_ = !av_sample_fmt_is_planar(codec_->sample_fmt);
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) throw error(AVAudioError::Code::bufferTooLarge, "out of memory for decoding.");
}

void MediaDecoder::takeFirstFrame() {
    bool hasFrame = decodeFrame();
    if (!hasFrame && decodeErrors_ > 0) {
        throw error(AVAudioError::Code::damaged, "no part of its audio decodes; the file is damaged.");
    }
    if (sampleRate_ <= 0 || channelCount_ == 0 || channelCount_ > 64) {
        throw error(AVAudioError::Code::damaged,
                    fmt::format("its audio declares {} channels at {} Hz; the file is damaged.", channelCount_,
                                sampleRate_));
    }
    if (!hasFrame) return;
    if (frame_->best_effort_timestamp != AV_NOPTS_VALUE) startTimestamp_ = frame_->best_effort_timestamp;
    pending_.assign(channelCount_, {});
    appendFrame();
}

void MediaDecoder::readDeclaredLength() {
    const AVStream* stream = format_->streams[streamIndex_];
    double seconds = -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
        seconds = static_cast<double>(format_->duration) / AV_TIME_BASE;
    }
    if (seconds < 0 || !std::isfinite(seconds)) return;
    if (seconds > longestDurationSeconds) {
        throw error(AVAudioError::Code::durationTooLong,
                    fmt::format("it declares {:.0f} hours of audio, more than the {:.0f} this reads; the header is "
                                "likely damaged.",
                                seconds / 3600, longestDurationSeconds / 3600));
    }
    declaredLength_ = std::llround(seconds * sampleRate_);
    exactLength_ = format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    int blockAlign = stream->codecpar->block_align;
    if (std::string(format_->iformat->name) == "wav" && blockAlign > 0) {
        if (auto bytes = wavDataSize(path_)) {
            declaredLength_ = static_cast<AVAudioFramePosition>(*bytes / static_cast<std::uint64_t>(blockAlign));
            exactLength_ = true;
        }
    }
}

bool MediaDecoder::decodeFrame() {
    while (!finished_) {
        if (receiveFrame()) return true;
        if (finished_) break;
        int status = av_read_frame(format_, packet_);
        if (status < 0) {
            // End of file and a read error of a cut-off file look alike here;
            // checkComplete tells a short file from a finished one.
            avcodec_send_packet(codec_, nullptr);
            draining_ = true;
            continue;
        }
        if (packet_->stream_index == streamIndex_) {
            status = avcodec_send_packet(codec_, packet_);
            if (status < 0 && status != AVERROR(EAGAIN)) noteDecodeError(status);
        }
        av_packet_unref(packet_);
    }
    return false;
}

bool MediaDecoder::receiveFrame() {
    int status = avcodec_receive_frame(codec_, frame_);
    if (status == 0) {
        if (!firstFrameSeen_) {
            sampleRate_ = frame_->sample_rate;
            channelCount_ = static_cast<AVAudioChannelCount>(std::max(frame_->ch_layout.nb_channels, 0));
            firstFrameSeen_ = true;
        }
        if (frame_->sample_rate != sampleRate_ ||
            static_cast<AVAudioChannelCount>(frame_->ch_layout.nb_channels) != channelCount_) {
            throw error(AVAudioError::Code::unsupportedCodec,
                        "its sample rate or channel count changes part way; convert it to one format with ffmpeg "
                        "first.");
        }
        return true;
    }
    if (status == AVERROR_EOF || (status == AVERROR(EAGAIN) && draining_)) {
        finished_ = true;
    } else if (status != AVERROR(EAGAIN)) {
        noteDecodeError(status);
    }
    return false;
}

void MediaDecoder::noteDecodeError(int ffmpegError) {
    if (++decodeErrors_ <= mostDecodeErrors) return;
    throw error(AVAudioError::Code::damaged,
                fmt::format("too many of its audio packets are damaged ({}); the file is damaged or cut off.",
                            ffmpegText(ffmpegError)));
}

void MediaDecoder::appendFrame() {
    if (unpackFormat_ != frame_->format) {
        swr_free(&unpack_);
        int status = swr_alloc_set_opts2(&unpack_, &frame_->ch_layout, AV_SAMPLE_FMT_FLTP, frame_->sample_rate,
                                         &frame_->ch_layout, static_cast<AVSampleFormat>(frame_->format),
                                         frame_->sample_rate, 0, nullptr);
        if (status < 0 || swr_init(unpack_) < 0) {
            throw error(AVAudioError::Code::unsupportedCodec, "its decoded sample layout cannot be unpacked.");
        }
        unpackFormat_ = frame_->format;
    }
    std::size_t before = pending_[0].size();
    std::vector<std::uint8_t*> outputs(channelCount_);
    for (AVAudioChannelCount c = 0; c < channelCount_; ++c) {
        pending_[c].resize(before + static_cast<std::size_t>(frame_->nb_samples));
        outputs[c] = reinterpret_cast<std::uint8_t*>(pending_[c].data() + before);
    }
    int unpacked = swr_convert(unpack_, outputs.data(), frame_->nb_samples,
                               const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
    av_frame_unref(frame_);
    if (unpacked < 0) throw error(AVAudioError::Code::damaged, "a decoded frame cannot be unpacked.");
    for (auto& channel : pending_) channel.resize(before + static_cast<std::size_t>(unpacked));
}

AVAudioFramePosition MediaDecoder::pendingFrames() const {
    return pending_.empty() ? 0 : static_cast<AVAudioFramePosition>(pending_[0].size() - pendingOffset_);
}

void MediaDecoder::discardPending(AVAudioFramePosition frames) {
    pendingOffset_ += static_cast<std::size_t>(frames);
    position_ += frames;
    if (pendingOffset_ == pending_[0].size()) {
        for (auto& channel : pending_) channel.clear();
        pendingOffset_ = 0;
    }
}

void MediaDecoder::checkComplete() const {
    if (!declaredLength_ || !exactLength_) return;
    double tolerance = 0.5 * sampleRate_ + static_cast<double>(*declaredLength_) / 1000.0;
    if (static_cast<double>(*declaredLength_ - position_) <= tolerance) return;
    throw error(AVAudioError::Code::damaged,
                fmt::format("its audio ends after {:.1f} s although it declares {:.1f} s; the file is cut off or "
                            "damaged, so copy or download it again.",
                            static_cast<double>(position_) / sampleRate_,
                            static_cast<double>(*declaredLength_) / sampleRate_));
}

AVAudioFrameCount MediaDecoder::read(const std::vector<float*>& channels, AVAudioFrameCount frames) {
    // A container that counts its samples also marks where encoder padding
    // begins (mp4's edit list); decoders deliver that padding, so stop there.
    if (declaredLength_ && exactLength_) {
        frames =
            static_cast<AVAudioFrameCount>(std::clamp<AVAudioFramePosition>(*declaredLength_ - position_, 0, frames));
    }
    AVAudioFrameCount done = 0;
    while (done < frames) {
        if (pendingFrames() == 0) {
            if (decodeFrame()) {
                appendFrame();
                continue;
            }
            checkComplete();
            break;
        }
        auto count = static_cast<AVAudioFrameCount>(
            std::min<AVAudioFramePosition>(pendingFrames(), static_cast<AVAudioFramePosition>(frames - done)));
        for (AVAudioChannelCount c = 0; c < channelCount_; ++c) {
            std::memcpy(channels[c] + done, pending_[c].data() + pendingOffset_, count * sizeof(float));
        }
        discardPending(count);
        done += count;
    }
    return done;
}

void MediaDecoder::skipTo(AVAudioFramePosition target) {
    while (position_ < target) {
        if (pendingFrames() == 0) {
            if (!decodeFrame()) {
                throw error(AVAudioError::Code::positionOutOfRange,
                            fmt::format("frame {} lies after the end of its audio ({} frames); start earlier.", target,
                                        position_));
            }
            appendFrame();
            continue;
        }
        discardPending(std::min(pendingFrames(), target - position_));
    }
}

AVAudioFramePosition MediaDecoder::countToEnd() {
    while (true) {
        if (pendingFrames() > 0) discardPending(pendingFrames());
        if (!decodeFrame()) return position_;
        appendFrame();
    }
}

void MediaDecoder::seek(AVAudioFramePosition target) {
    if (target < 0) {
        throw error(AVAudioError::Code::positionOutOfRange,
                    fmt::format("frame position {} is negative; start at 0 or later.", target));
    }
    if (target == position_) return;
    bool nearAhead =
        target > position_ && static_cast<double>(target - position_) <= longestDecodedSkipSeconds * sampleRate_;
    bool nearStart = static_cast<double>(target) <= 2 * prerollSeconds * sampleRate_;
    bool exact = hasExactTimestamps(format_, codec_->codec_id);
    if (nearAhead || (!nearStart && exact && seekByTimestamp(target))) {
        skipTo(target);
        return;
    }
    rewind();
    skipTo(target);
}

bool MediaDecoder::seekByTimestamp(AVAudioFramePosition target) {
    const AVStream* stream = format_->streams[streamIndex_];
    AVRational perFrame{1, sampleRate_};
    auto preroll = static_cast<AVAudioFramePosition>(prerollSeconds * sampleRate_);
    long long timestamp = startTimestamp_ + av_rescale_q(target - preroll, perFrame, stream->time_base);
    if (av_seek_frame(format_, streamIndex_, timestamp, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec_);
    for (auto& channel : pending_) channel.clear();
    pendingOffset_ = 0;
    draining_ = false;
    finished_ = false;
    if (!decodeFrame() || frame_->best_effort_timestamp == AV_NOPTS_VALUE) return false;
    AVAudioFramePosition frameStart =
        av_rescale_q(frame_->best_effort_timestamp - startTimestamp_, stream->time_base, perFrame);
    if (frameStart > target) return false;
    position_ = frameStart;
    appendFrame();
    return true;
}

void MediaDecoder::rewind() {
    close();
    open();
}

}  // namespace platform::avaudio
