#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace susurrant {

// What a streaming capture and its reader share: the blocks not yet read,
// how the stream ended, and what ending it does (once, whichever side ends it).
class LiveAudioChannel {
public:
    using Termination = std::function<void()>;

    explicit LiveAudioChannel(Termination termination);

    void yield(std::vector<float> samples);
    // Ends the stream, with an error the reader receives after the last block.
    void finish(std::exception_ptr error = nullptr);
    std::optional<std::vector<float>> next(std::stop_token stop);

private:
    std::mutex lock_;
    std::condition_variable_any ready_;
    std::deque<std::vector<float>> blocks_;
    bool finished_ = false;
    std::exception_ptr error_;
    std::once_flag terminated_;
    Termination termination_;
};

// The capture side of a stream: the device's thread yields each block into
// it; finishing it ends the stream and the capture.
class LiveAudioContinuation {
public:
    explicit LiveAudioContinuation(std::shared_ptr<LiveAudioChannel> channel) : channel_(std::move(channel)) {}

    void yield(std::vector<float> samples) const { channel_->yield(std::move(samples)); }
    void finish(std::exception_ptr error = nullptr) const { channel_->finish(error); }

private:
    std::shared_ptr<LiveAudioChannel> channel_;
};

// The reader's side: blocks of 16 kHz mono samples in capture order. Ending
// it (or destroying it) stops the capture; that always happens on the
// reader's thread, never on the device's.
class LiveAudioStream {
public:
    explicit LiveAudioStream(std::shared_ptr<LiveAudioChannel> channel) : channel_(std::move(channel)) {}
    ~LiveAudioStream() { finish(); }
    LiveAudioStream(const LiveAudioStream&) = delete;
    LiveAudioStream& operator=(const LiveAudioStream&) = delete;

    // The next block; nothing once the stream has ended and every block is
    // read, or when `stop` is requested. A stream ended with an error
    // rethrows it in place of the end.
    std::optional<std::vector<float>> next(std::stop_token stop = {}) { return channel_->next(stop); }
    void finish() { channel_->finish(); }

private:
    std::shared_ptr<LiveAudioChannel> channel_;
};

}  // namespace susurrant
