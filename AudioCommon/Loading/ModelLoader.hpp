#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "AudioCommon/Logging/StructuredLog.hpp"
#include "AudioCommon/Protocols/SpeechGenerationModel.hpp"
#include "AudioCommon/Protocols/SpeechModels.hpp"

namespace audiocommon {

// A fraction from 0 to 1 and a status text; may be called from several threads at once.
using LoadProgress = std::function<void(double fraction, const std::string& status)>;

// A loaded model seen through each of the three kinds it may be.
struct LoadedModel {
    std::shared_ptr<StreamingVADProvider> vad;
    std::shared_ptr<SpeechRecognitionModel> stt;
    std::shared_ptr<SpeechGenerationModel> tts;
};

// One model to load: its display name, its share of the progress, its group
// (0 loads alongside the other group-0 specs, any other value afterwards,
// one at a time) and the callback that loads it.
struct ModelSpec {
    template <class Model>
    using Loader = std::function<std::shared_ptr<Model>(const LoadProgress& progress, std::stop_token stop)>;

    std::string name;
    double weight = 0;
    int group = 0;
    std::function<LoadedModel(const LoadProgress& progress, std::stop_token stop)> loader;

    static ModelSpec vad(Loader<StreamingVADProvider> loader);      // "VAD", 1, group 0
    static ModelSpec stt(Loader<SpeechRecognitionModel> loader);    // "ASR", 15, group 0
    static ModelSpec tts(Loader<SpeechGenerationModel> loader);     // "TTS", 20, group 1
};

struct ModelSet {
    std::shared_ptr<StreamingVADProvider> vad;
    std::shared_ptr<SpeechRecognitionModel> stt;
    std::shared_ptr<SpeechGenerationModel> tts;
};

// Loads a set of models in one call with one weighted progress.
class ModelLoader {
public:
    // Group-0 specs load concurrently, the others after them in order. The
    // first failure ends the call with its error; the other loads are asked
    // to stop and are waited for.
    static ModelSet load(const std::vector<ModelSpec>& specs, const LoadProgress& onProgress,
                         std::stop_token stop = {});

    static const Logger& log();
};

}  // namespace audiocommon
