#pragma once

#include "Platform/CoreML/MLModel.hpp"

namespace hollowfen {

// A prediction for callers on a worker thread; the model's failure passes
// through unchanged. The stand-in's prediction is already safe to run from
// several threads on one model, so nothing is queued.
platform::coreml::MLDictionaryFeatureProvider asyncPrediction(const platform::coreml::MLModel& model,
                                                              const platform::coreml::MLFeatureProvider& input,
                                                              const platform::coreml::MLPredictionOptions& options = {});
// The same for a stateful model: reads `state` and leaves in it what the
// program wrote, for the next prediction. One state serves one caller at a time.
platform::coreml::MLDictionaryFeatureProvider asyncPrediction(const platform::coreml::MLModel& model,
                                                              const platform::coreml::MLFeatureProvider& input,
                                                              platform::coreml::MLState& state,
                                                              const platform::coreml::MLPredictionOptions& options = {});

}  // namespace hollowfen
