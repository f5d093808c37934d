#pragma once

// Package engines for the Whisper adapter's tests: one that answers from a
// script without any model, and one whose model set-up never ends by itself.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriber.hpp"
#include "Susurrant/Core/Susurrant.hpp"

namespace quillary::testing {

// The package engine with its model set-up and loading left out and every
// file transcription answered by `script`, which also drives the callback.
class ScriptedSusurrant : public susurrant::Susurrant {
public:
    using Script = std::function<susurrant::TranscriptionResultList(
        const std::string& audioPath, const susurrant::DecodingOptions& options,
        const susurrant::TranscriptionCallback& callback)>;

    struct Segment {
        float start;
        float end;
        std::string text;
        float avgLogprob;
        float noSpeechProb;
    };

    ScriptedSusurrant(const susurrant::SusurrantConfig& config, Script script);

    static SusurrantTranscriber::EngineFactory factory(Script script);
    static std::shared_ptr<susurrant::TranscriptionResult> result(const std::string& language,
                                                                  const std::vector<Segment>& segments);

    void setupModels(const std::optional<std::string>&, const std::optional<std::filesystem::path>&,
                     const std::optional<std::string>&, const std::optional<std::string>&,
                     const std::optional<std::string>&, bool, const std::string&, const std::string&,
                     std::stop_token) override {}
    void loadModels(bool) override {}
    using susurrant::Susurrant::transcribe;
    susurrant::TranscriptionResultList transcribe(const std::string& audioPath,
                                                  const std::optional<susurrant::DecodingOptions>& decodeOptions,
                                                  const susurrant::TranscriptionCallback& callback,
                                                  std::stop_token stop) override;

private:
    Script script_;
};

// A package engine whose model set-up waits until it is asked to stop.
class StalledSusurrant : public susurrant::Susurrant {
public:
    using susurrant::Susurrant::Susurrant;
    // Builds one and starts it up, which then waits.
    static std::shared_ptr<susurrant::Susurrant> started(const susurrant::SusurrantConfig& config,
                                                        std::stop_token stop);
    void setupModels(const std::optional<std::string>&, const std::optional<std::filesystem::path>&,
                     const std::optional<std::string>&, const std::optional<std::string>&,
                     const std::optional<std::string>&, bool, const std::string&, const std::string&,
                     std::stop_token stop) override;
};

susurrant::TranscriptionProgress windowReport(std::int64_t windowId);
// The lines of component "Susurrant" with this message in the shared store.
std::vector<LogLine> susurrantLog(const std::string& message);

}  // namespace quillary::testing
