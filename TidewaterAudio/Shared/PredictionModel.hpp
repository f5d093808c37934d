#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"

namespace tidewater {

// What the transcriber asks of a loaded model: one prediction. Tests put
// scripted models behind it; the shipped code runs Core ML programs.
class PredictionModel {
public:
    virtual ~PredictionModel() = default;
    virtual platform::coreml::MLDictionaryFeatureProvider prediction(
        const platform::coreml::MLFeatureProvider& input, const platform::coreml::MLPredictionOptions& options) const = 0;
    // The names of the inputs the model declares.
    virtual std::set<std::string> inputNames() const = 0;
    // What the model declares of its features; empty unless overridden.
    virtual const platform::coreml::MLModelDescription& modelDescription() const {
        static const platform::coreml::MLModelDescription none;
        return none;
    }
};

class CoreMLPredictionModel : public PredictionModel {
public:
    explicit CoreMLPredictionModel(std::shared_ptr<platform::coreml::MLModel> model) : model_(std::move(model)) {}
    static std::shared_ptr<PredictionModel> load(const std::filesystem::path& folder,
                                                 const platform::coreml::MLModelConfiguration& configuration = {}) {
        return std::make_shared<CoreMLPredictionModel>(platform::coreml::MLModel::load(folder, configuration));
    }

    platform::coreml::MLDictionaryFeatureProvider prediction(
        const platform::coreml::MLFeatureProvider& input,
        const platform::coreml::MLPredictionOptions& options) const override {
        return model_->prediction(input, options);
    }
    std::set<std::string> inputNames() const override {
        std::set<std::string> names;
        for (const auto& [name, description] : model_->modelDescription().inputDescriptionsByName) names.insert(name);
        return names;
    }
    const platform::coreml::MLModelDescription& modelDescription() const override {
        return model_->modelDescription();
    }
    const platform::coreml::MLModel& model() const { return *model_; }

private:
    std::shared_ptr<platform::coreml::MLModel> model_;
};

}  // namespace tidewater
