#include "AudioCommon/Protocols/SpeechGenerationModel.hpp"

namespace audiocommon {

std::shared_ptr<AudioChunkStream> AudioChunkStream::start(Producer producer) {
    std::shared_ptr<AudioChunkStream> stream(new AudioChunkStream());
    AudioChunkStream* raw = stream.get();
    stream->producer_ = std::jthread([raw, producer = std::move(producer)] {
        try {
            producer(*raw);
            raw->finish(nullptr);
        } catch (...) {
            raw->finish(std::current_exception());
        }
    });
    return stream;
}

void AudioChunkStream::put(AudioChunk chunk) {
    {
        std::lock_guard guard(lock_);
        chunks_.push_back(std::move(chunk));
    }
    changed_.notify_all();
}

void AudioChunkStream::finish(std::exception_ptr error) {
    {
        std::lock_guard guard(lock_);
        finished_ = true;
        error_ = std::move(error);
    }
    changed_.notify_all();
}

std::optional<AudioChunk> AudioChunkStream::next() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return !chunks_.empty() || finished_; });
    if (!chunks_.empty()) {
        AudioChunk chunk = std::move(chunks_.front());
        chunks_.pop_front();
        return chunk;
    }
    if (error_) std::rethrow_exception(error_);
    return std::nullopt;
}

std::shared_ptr<AudioChunkStream> SpeechGenerationModel::generateStream(const std::string& text,
                                                                        const std::optional<std::string>& language) {
    const std::int64_t rate = outputSampleRate();
    return AudioChunkStream::start([this, text, language, rate](AudioChunkStream& stream) {
        stream.put(AudioChunk{generate(text, language), rate, 0, true, std::nullopt, {}});
    });
}

}  // namespace audiocommon
