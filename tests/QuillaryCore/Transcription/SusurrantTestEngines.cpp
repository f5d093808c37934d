#include "tests/QuillaryCore/Transcription/SusurrantTestEngines.hpp"

#include <condition_variable>
#include <mutex>

#include "Platform/Concurrency/Cancellation.hpp"

namespace quillary::testing {

ScriptedSusurrant::ScriptedSusurrant(const susurrant::SusurrantConfig& config, Script script)
    : susurrant::Susurrant(config), script_(std::move(script)) {}

SusurrantTranscriber::EngineFactory ScriptedSusurrant::factory(Script script) {
    return [script](const susurrant::SusurrantConfig& config, std::stop_token stop) {
        auto engine = std::make_shared<ScriptedSusurrant>(config, script);
        engine->startUp(config, std::move(stop));
        return engine;
    };
}

std::shared_ptr<susurrant::TranscriptionResult> ScriptedSusurrant::result(const std::string& language,
                                                                          const std::vector<Segment>& segments) {
    std::vector<susurrant::TranscriptionSegment> converted;
    for (const Segment& given : segments) {
        susurrant::TranscriptionSegment segment;
        segment.start = given.start;
        segment.end = given.end;
        segment.text = given.text;
        segment.avgLogprob = given.avgLogprob;
        segment.noSpeechProb = given.noSpeechProb;
        converted.push_back(segment);
    }
    return std::make_shared<susurrant::TranscriptionResult>("", converted, language, susurrant::TranscriptionTimings{},
                                                            std::nullopt);
}

susurrant::TranscriptionResultList ScriptedSusurrant::transcribe(
    const std::string& audioPath, const std::optional<susurrant::DecodingOptions>& decodeOptions,
    const susurrant::TranscriptionCallback& callback, std::stop_token) {
    return script_(audioPath, decodeOptions.value_or(susurrant::DecodingOptions{}), callback);
}

void StalledSusurrant::setupModels(const std::optional<std::string>&, const std::optional<std::filesystem::path>&,
                                   const std::optional<std::string>&, const std::optional<std::string>&,
                                   const std::optional<std::string>&, bool, const std::string&, const std::string&,
                                   std::stop_token stop) {
    std::mutex lock;
    std::condition_variable_any never;
    std::unique_lock guard(lock);
    never.wait(guard, stop, [] { return false; });
    throw platform::concurrency::CancelledError();
}

std::shared_ptr<susurrant::Susurrant> StalledSusurrant::started(const susurrant::SusurrantConfig& config,
                                                                std::stop_token stop) {
    auto engine = std::make_shared<StalledSusurrant>(config);
    engine->startUp(config, std::move(stop));
    return engine;
}

susurrant::TranscriptionProgress windowReport(std::int64_t windowId) {
    susurrant::TranscriptionProgress report;
    report.windowId = windowId;
    return report;
}

std::vector<LogLine> susurrantLog(const std::string& message) {
    std::vector<LogLine> found;
    for (const LogLine& line : LogStore::shared().snapshot()) {
        if (line.component == "Susurrant" && line.message == message) found.push_back(line);
    }
    return found;
}

}  // namespace quillary::testing
