#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioCommon/Protocols/SpeechRecords.hpp"

namespace audiocommon {

// Chunks that a producer thread puts in and a consumer takes out, unbounded,
// ending normally or with an error. The producer is joined when the stream
// goes away; it is not stopped when the consumer stops reading.
class AudioChunkStream {
public:
    using Producer = std::function<void(AudioChunkStream&)>;

    // Starts `producer` on a thread of its own; the stream ends when it returns
    // (or with what it throws).
    static std::shared_ptr<AudioChunkStream> start(Producer producer);

    void put(AudioChunk chunk);
    // The next chunk; nothing once the stream has ended normally. Rethrows the error it ended with.
    std::optional<AudioChunk> next();

private:
    AudioChunkStream() = default;
    void finish(std::exception_ptr error);

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<AudioChunk> chunks_;
    bool finished_ = false;
    std::exception_ptr error_;
    std::jthread producer_;  // last, so it is joined before the rest goes away
};

class SpeechGenerationModel {
public:
    virtual ~SpeechGenerationModel() = default;
    virtual std::int64_t outputSampleRate() const = 0;
    virtual std::vector<float> generate(const std::string& text, const std::optional<std::string>& language) = 0;
    // By default the whole of generate() as one final chunk, at the rate read at the call.
    virtual std::shared_ptr<AudioChunkStream> generateStream(const std::string& text,
                                                             const std::optional<std::string>& language);
};

}  // namespace audiocommon
