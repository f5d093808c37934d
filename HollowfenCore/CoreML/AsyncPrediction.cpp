#include "HollowfenCore/CoreML/AsyncPrediction.hpp"

namespace hollowfen {

platform::coreml::MLDictionaryFeatureProvider asyncPrediction(const platform::coreml::MLModel& model,
                                                              const platform::coreml::MLFeatureProvider& input,
                                                              const platform::coreml::MLPredictionOptions& options) {
    return model.prediction(input, options);
}

platform::coreml::MLDictionaryFeatureProvider asyncPrediction(const platform::coreml::MLModel& model,
                                                              const platform::coreml::MLFeatureProvider& input,
                                                              platform::coreml::MLState& state,
                                                              const platform::coreml::MLPredictionOptions& options) {
    return model.prediction(input, state, options);
}

}  // namespace hollowfen
