#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Transcription/Transcriber.hpp"

namespace parakeettests {

// An engine that runs the test's script and keeps what it was asked.
class ScriptedTranscriber : public quillary::Transcriber {
public:
    using Script = std::function<quillary::TranscriptionResult(const Progress&, std::stop_token)>;

    explicit ScriptedTranscriber(std::string text = "", Script script = {})
        : text_(std::move(text)), script_(std::move(script)) {}

    using Transcriber::transcribe;

    bool warm = true;
    int warmQuestions = 0;
    int releases = 0;
    std::vector<std::optional<std::string>> languages;
    std::vector<std::optional<quillary::TranscriptionContext>> contexts;

    bool isWarm() override {
        ++warmQuestions;
        return warm;
    }
    quillary::TranscriptionResult transcribe(const std::filesystem::path& audioURL,
                                             const std::optional<std::string>& language, std::stop_token stop) override {
        return transcribe(audioURL, language, std::nullopt, Progress{}, std::move(stop));
    }
    quillary::TranscriptionResult transcribe(const std::filesystem::path& /*audioURL*/,
                                             const std::optional<std::string>& language,
                                             const std::optional<quillary::TranscriptionContext>& context,
                                             const Progress& progress, std::stop_token stop) override {
        languages.push_back(language);
        contexts.push_back(context);
        if (script_) return script_(progress, std::move(stop));
        return quillary::TranscriptionResult{text_, {}, language, std::nullopt};
    }
    void releaseModel() override { ++releases; }

private:
    std::string text_;
    Script script_;
};

}  // namespace parakeettests
