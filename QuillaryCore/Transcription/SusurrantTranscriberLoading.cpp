#include <chrono>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Tools/ModelPins.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriber.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriberError.hpp"

namespace quillary {

namespace {

using platform::concurrency::CancelledError;
using platform::coreml::MLComputeUnits;

constexpr const char* kComponent = "Susurrant";

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

susurrant::SusurrantConfig SusurrantTranscriber::engineConfig(const std::string& model) {
    susurrant::SusurrantConfig config;
    config.model = model;
    config.computeOptions =
        susurrant::ModelComputeOptions(MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU);
    config.verbose = false;
    config.logLevel = hollowfen::Logging::LogLevel::info;
    config.download = true;
    config.useBackgroundDownloadSession = false;
    // A model already complete on disk is loaded from there without asking
    // the hub, so a machine that has it transcribes offline too. The load
    // stays with buildEngine, under the time-out.
    if (const auto folder = susurrant::Susurrant::localModelFolder(model)) {
        Log::info(kComponent, "Susurrant: model found complete on disk", {{"model", model}});
        config.modelFolder = folder->string();
        config.load = false;
    }
    return config;
}

bool SusurrantTranscriber::isWarm() { return engine_.loaded() != nullptr; }

std::shared_ptr<susurrant::Susurrant> SusurrantTranscriber::loadedEngine(std::stop_token stop) {
    return engine_.get([this](const SharedLoad<susurrant::Susurrant>::Progress&,
                              std::stop_token bound) { return loadEngine(std::move(bound)); },
                       {}, std::move(stop));
}

std::shared_ptr<susurrant::Susurrant> SusurrantTranscriber::loadEngine(std::stop_token stop) const {
    Log::info(kComponent, "Susurrant: loading model (first load compiles it for the GPU \u2014 a few seconds)",
              {{"model", modelName_}, {"timeoutSec", fmt::format("{:.0f}", loadTimeoutSeconds_)}});
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<susurrant::Susurrant> engine;
    try {
        engine = buildEngine(std::move(stop));
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        throw SusurrantTranscriberError::modelLoadFailed(modelName_, std::current_exception());
    }

    const auto pin = ModelPins::whisper().find(modelName_);
    if (pin != ModelPins::whisper().end() && pin->second.sha256) {
        Log::warn(kComponent, "Susurrant: checksum pinned but not verifiable (multi-file model, no single hashable path)",
                  {{"model", modelName_}, {"sha256Prefix", pin->second.sha256->substr(0, 8)}});
    }
    Log::info(kComponent, "Susurrant: model loaded",
              {{"model", modelName_},
               {"repo", ModelPins::whisperRepo()},
               {"revisionPin", "none (M-3 upstream-blocked)"},
               {"seconds", fmt::format("{:.1f}", secondsSince(start))}});
    return engine;
}

void SusurrantTranscriber::logLoadTimedOut(double elapsedSeconds) const {
    Log::error(kComponent, "Susurrant: model load TIMED OUT \u2014 requeue (transient)",
               {{"model", modelName_},
                {"elapsedSec", fmt::format("{:.0f}", elapsedSeconds)},
                {"timeoutSec", fmt::format("{:.0f}", loadTimeoutSeconds_)}});
}

std::shared_ptr<susurrant::Susurrant> SusurrantTranscriber::buildEngine(std::stop_token stop) const {
    std::shared_ptr<susurrant::Susurrant> engine = makeEngine_(engineConfig(modelName_), stop);
    platform::concurrency::throwIfStopped(stop);
    // Loading here rather than inside the first transcription puts the
    // models' compilation under the time-out and gives that first
    // transcription its tokenizer, hence its prompt.
    engine->loadModels();
    return engine;
}

}  // namespace quillary
