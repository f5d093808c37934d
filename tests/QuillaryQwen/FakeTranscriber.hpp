#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "QuillaryCore/Transcription/Transcriber.hpp"

namespace quillary::qwen::testing {

// An engine that records its calls and answers with `behaviour`, or with a
// result whose text is `name` when there is none.
class FakeTranscriber : public Transcriber {
public:
    struct Call {
        std::filesystem::path audioURL;
        std::optional<std::string> language;
        std::optional<TranscriptionContext> context;
    };
    using Behaviour = std::function<TranscriptionResult(const Progress&, std::stop_token)>;

    explicit FakeTranscriber(std::string name) : name(std::move(name)) {}

    std::string name;
    Behaviour behaviour;
    std::atomic<bool> warm = false;

    std::vector<Call> calls() {
        std::lock_guard guard(lock_);
        return calls_;
    }

    bool isWarm() override { return warm; }
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   std::stop_token stop) override {
        return transcribe(audioURL, language, std::nullopt, {}, std::move(stop));
    }
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   const std::optional<TranscriptionContext>& context, const Progress& progress,
                                   std::stop_token stop) override {
        {
            std::lock_guard guard(lock_);
            calls_.push_back({audioURL, language, context});
        }
        if (behaviour) return behaviour(progress, stop);
        return {name, {}, language, std::nullopt};
    }

private:
    std::mutex lock_;
    std::vector<Call> calls_;
};

}  // namespace quillary::qwen::testing
