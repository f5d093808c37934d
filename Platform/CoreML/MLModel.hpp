#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Platform/CoreML/MLModelDescription.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"
#include "Platform/CoreML/MLState.hpp"

namespace platform::coreml {

class ConvertedInputs;
class Program;

// A compiled ML Program model folder (model.mil and its weights), loaded once
// and run on the CPU. Predictions may run from several threads at once on the
// same model.
class MLModel {
public:
    // Reads and checks the whole model; throws CoreMLError when the folder is
    // missing, is not an ML Program, or its program or weights are damaged or
    // use an operation this executor lacks, or lack the configured function.
    explicit MLModel(const std::filesystem::path& contentsOf, const MLModelConfiguration& configuration = {});
    ~MLModel();
    MLModel(const MLModel&) = delete;
    MLModel& operator=(const MLModel&) = delete;

    static std::shared_ptr<MLModel> load(const std::filesystem::path& contentsOf,
                                         const MLModelConfiguration& configuration = {});

    const MLModelDescription& modelDescription() const { return description_; }
    const MLModelConfiguration& configuration() const { return configuration_; }
    const std::filesystem::path& url() const { return folder_; }

    MLDictionaryFeatureProvider prediction(const MLFeatureProvider& input,
                                           const MLPredictionOptions& options = {}) const;
    // A prediction of a stateful model: it reads `state` and leaves it as the
    // program wrote it, for the next prediction.
    MLDictionaryFeatureProvider prediction(const MLFeatureProvider& input, MLState& state,
                                           const MLPredictionOptions& options = {}) const;
    // The model's state buffers, zero-filled; empty for a model without state.
    MLState newState() const;
    std::vector<MLDictionaryFeatureProvider> predictions(const MLArrayBatchProvider& inputs,
                                                         const MLPredictionOptions& options = {}) const;

private:
    MLDictionaryFeatureProvider predict(const MLFeatureProvider& input, MLState* state,
                                        const MLPredictionOptions& options) const;

    std::filesystem::path folder_;
    MLModelConfiguration configuration_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<ConvertedInputs> converted_;
    MLModelDescription description_;
};

}  // namespace platform::coreml
