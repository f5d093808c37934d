#include "AudioCommon/Loading/ModelLoader.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace audiocommon {
namespace {

template <class Model>
LoadedModel seen(std::shared_ptr<Model> model) {
    return {std::dynamic_pointer_cast<StreamingVADProvider>(model),
            std::dynamic_pointer_cast<SpeechRecognitionModel>(model),
            std::dynamic_pointer_cast<SpeechGenerationModel>(model)};
}

template <class Model>
ModelSpec preset(std::string name, double weight, int group, ModelSpec::Loader<Model> loader) {
    return {std::move(name), weight, group,
            [loader = std::move(loader)](const LoadProgress& progress, std::stop_token stop) {
                return seen(loader(progress, stop));
            }};
}

struct LoadState {
    std::mutex lock;
    double totalWeight = 0;
    double completed = 0;

    double fraction(double share) {
        std::lock_guard guard(lock);
        return (share + completed) / totalWeight;
    }
};

LoadedModel loadSpec(const ModelSpec& spec, LoadState& state, const LoadProgress& onProgress, std::stop_token stop) {
    ModelLoader::log().info("Loading " + spec.name + "...");
    onProgress(state.fraction(0), spec.name + "...");
    LoadedModel model = spec.loader(
        [&](double fraction, const std::string& status) {
            onProgress(state.fraction(fraction * spec.weight), status.empty() ? spec.name : spec.name + ": " + status);
        },
        stop);
    {
        std::lock_guard guard(state.lock);
        state.completed += spec.weight;
    }
    return model;
}

// Runs the group-0 specs side by side; the models in the order they finished.
std::vector<LoadedModel> loadConcurrently(const std::vector<const ModelSpec*>& specs, LoadState& state,
                                          const LoadProgress& onProgress, std::stop_token outerStop) {
    std::mutex lock;
    std::condition_variable done;
    std::vector<LoadedModel> finished;
    std::exception_ptr failure;
    std::size_t running = specs.size();
    std::stop_source cancel;
    std::stop_callback forward(outerStop, [&] { cancel.request_stop(); });
    {
        std::vector<std::jthread> tasks;
        for (const ModelSpec* spec : specs) {
            tasks.emplace_back([&, spec] {
                std::optional<LoadedModel> model;
                std::exception_ptr error;
                try {
                    model = loadSpec(*spec, state, onProgress, cancel.get_token());
                } catch (...) {
                    error = std::current_exception();
                }
                std::lock_guard guard(lock);
                // Logged once its place in the finish order is taken, so the order the log shows is the order kept.
                if (model) {
                    finished.push_back(std::move(*model));
                    ModelLoader::log().info(spec->name + " loaded");
                }
                if (error && !failure) {
                    failure = error;
                    cancel.request_stop();
                }
                --running;
                done.notify_all();
            });
        }
        std::unique_lock guard(lock);
        done.wait(guard, [&] { return running == 0; });
    }
    if (failure) std::rethrow_exception(failure);
    return finished;
}

}  // namespace

ModelSpec ModelSpec::vad(Loader<StreamingVADProvider> loader) { return preset("VAD", 1.0, 0, std::move(loader)); }
ModelSpec ModelSpec::stt(Loader<SpeechRecognitionModel> loader) { return preset("ASR", 15.0, 0, std::move(loader)); }
ModelSpec ModelSpec::tts(Loader<SpeechGenerationModel> loader) { return preset("TTS", 20.0, 1, std::move(loader)); }

const Logger& ModelLoader::log() {
    static const Logger logger("audio.lurgate", "ModelLoader");
    return logger;
}

ModelSet ModelLoader::load(const std::vector<ModelSpec>& specs, const LoadProgress& onProgress, std::stop_token stop) {
    double total = 0;
    for (const ModelSpec& spec : specs) total += spec.weight;
    if (!(total > 0)) return {};
    LoadState state;
    state.totalWeight = total;

    std::vector<const ModelSpec*> concurrent, sequential;
    for (const ModelSpec& spec : specs) (spec.group == 0 ? concurrent : sequential).push_back(&spec);
    std::vector<LoadedModel> loaded;
    if (!concurrent.empty()) loaded = loadConcurrently(concurrent, state, onProgress, stop);
    for (const ModelSpec* spec : sequential) {
        loaded.push_back(loadSpec(*spec, state, onProgress, stop));
        log().info(spec->name + " loaded");
    }

    onProgress(1.0, "Ready");
    log().info("All models loaded");
    ModelSet set;
    for (const LoadedModel& model : loaded) {
        if (model.vad) set.vad = model.vad;
        if (model.stt) set.stt = model.stt;
        if (model.tts) set.tts = model.tts;
    }
    return set;
}

}  // namespace audiocommon
