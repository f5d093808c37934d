#include "HollowfenCore/CoreML/AsyncPrediction.hpp"

namespace hollowfen {

platform::coreml::MLDictionaryFeatureProvider asyncPrediction(const platform::coreml::MLModel& model,
                                                              const platform::coreml::MLFeatureProvider& input,
                                                              const platform::coreml::MLPredictionOptions& options) {
    return model.prediction(input, options);
}

}  // namespace hollowfen
