#include "Platform/CoreML/MLModel.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/CoreML/ArrayConversion.hpp"
#include "Platform/CoreML/ConvertedInputs.hpp"
#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/HalfPrecisionCaches.hpp"
#include "Platform/CoreML/MIL/ListValue.hpp"
#include "Platform/CoreML/MIL/MILParser.hpp"
#include "Platform/CoreML/MIL/Program.hpp"
#include "Platform/CoreML/ModelDescriptionReader.hpp"

namespace platform::coreml {

namespace {

// Kept tensor memory is given back once no model is loaded.
std::atomic<int> loadedModels{0};

std::string readProgramText(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw CoreMLError(CoreMLError::Kind::modelNotFound,
                          fmt::format("No model folder was found at {}. Download the model again.", folder.string()));
    }
    const std::filesystem::path programPath = folder / "model.mil";
    if (!std::filesystem::is_regular_file(programPath, error)) {
        throw CoreMLError(CoreMLError::Kind::notMLProgram,
                          fmt::format("The model at {} has no model.mil: it is an older neural-network model, which "
                                      "cannot run here. Use the ML Program version of this model.",
                                      folder.string()));
    }
    std::ifstream stream(programPath, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    if (!stream && !stream.eof()) {
        throw CoreMLError(CoreMLError::Kind::invalidProgram,
                          fmt::format("The model at {} cannot be loaded: model.mil cannot be read.", folder.string()));
    }
    return text.str();
}

void checkShape(const std::string& folder, const ProgramInput& input, const Shape& given) {
    const Shape expected = input.type.isTensor ? input.type.shape : Shape{};
    bool matches = given.size() == expected.size();
    for (std::size_t i = 0; matches && i < expected.size(); ++i) matches = expected[i] < 0 || expected[i] == given[i];
    if (!input.type.isTensor && elementCount(given) == 1) matches = true;
    if (!matches) {
        throw CoreMLError(CoreMLError::Kind::invalidInput,
                          fmt::format("The input '{}' of the model at {} has shape {}, but the model expects {}.",
                                      input.name, folder, shapeText(given), valueTypeText(input.type)));
    }
}

// A classifier's label and probabilities by label, which are no multi-arrays.
std::optional<MLFeatureValue> nonArrayFeature(const ValueType& type, const Tensor& tensor) {
    if (type.isDictionary) {
        MLDictionary probabilities;
        for (std::size_t i = 0; i < tensor.list->elements.size(); ++i) {
            const Tensor& key = *tensor.list->elements[i];
            const MLDictionaryKey label = key.isString() ? MLDictionaryKey(key.text) : MLDictionaryKey(key.intAt(0));
            probabilities[label] = tensor.floats[i];
        }
        return MLFeatureValue::withDictionary(std::move(probabilities));
    }
    if (type.isTensor) return std::nullopt;
    if (type.element == ElementType::string) return MLFeatureValue::withString(tensor.text);
    if (type.element == ElementType::int64) return MLFeatureValue::withInt64(tensor.intAt(0));
    return std::nullopt;
}

}  // namespace

MLModel::MLModel(const std::filesystem::path& contentsOf, const MLModelConfiguration& configuration)
    : folder_(contentsOf), configuration_(configuration) {
    const std::string text = readProgramText(folder_);
    const std::string modelName = folder_.string();
    const OpRegistry& registry = OpRegistry::shared();
    const ParsedProgram parsed = parseMILProgram(text, modelName, [&registry](std::string_view operation) {
        return operation == "const" || Program::isControlFlow(operation) || registry.find(operation) != nullptr;
    });
    const std::string functionName = configuration.functionName.value_or("main");
    const auto function = parsed.functions.find(functionName);
    if (function == parsed.functions.end()) {
        std::vector<std::string> names;
        for (const auto& entry : parsed.functions) names.push_back(entry.first);
        throw CoreMLError(CoreMLError::Kind::invalidProgram,
                          fmt::format("The model at {} cannot be loaded: its program has no function '{}' (it has: {}).",
                                      modelName, functionName, fmt::join(names, ", ")));
    }
    program_ = std::make_unique<Program>(function->second, folder_, modelName, halfPrecisionCaches());
    converted_ = std::make_unique<ConvertedInputs>();
    description_ = readModelDescription(folder_, *program_);
    ++loadedModels;
}

MLModel::~MLModel() {
    if (--loadedModels == 0) trimTensorMemory();
}

std::shared_ptr<MLModel> MLModel::load(const std::filesystem::path& contentsOf, const MLModelConfiguration& configuration) {
    return std::make_shared<MLModel>(contentsOf, configuration);
}

MLState MLModel::newState() const {
    MLState state;
    for (const ProgramInput& input : program_->inputs()) {
        if (!input.type.isState) continue;
        const Shape shape = input.type.isTensor ? input.type.shape : Shape{};
        if (std::find(shape.begin(), shape.end(), -1) != shape.end()) {
            throw CoreMLError(CoreMLError::Kind::invalidProgram,
                              fmt::format("The model at {} declares the state '{}' without a fixed shape ({}), so it "
                                          "cannot be made.",
                                          folder_.string(), input.name, valueTypeText(input.type)));
        }
        state.buffers_.emplace(input.name, input.keptInHalves ? Tensor::makeHalves(input.type.element, shape)
                                                              : Tensor::make(input.type.element, shape));
    }
    return state;
}

MLDictionaryFeatureProvider MLModel::prediction(const MLFeatureProvider& input, const MLPredictionOptions& options) const {
    return predict(input, nullptr, options);
}

MLDictionaryFeatureProvider MLModel::prediction(const MLFeatureProvider& input, MLState& state,
                                                const MLPredictionOptions& options) const {
    return predict(input, &state, options);
}

MLDictionaryFeatureProvider MLModel::predict(const MLFeatureProvider& input, MLState* state,
                                             const MLPredictionOptions& options) const {
    const std::string folder = folder_.string();
    std::map<std::string, TensorPtr> inputs;
    std::map<std::string, Tensor*> states;
    for (const ProgramInput& programInput : program_->inputs()) {
        if (programInput.type.isState) {
            Tensor* buffer = nullptr;
            if (state != nullptr) {
                const auto found = state->buffers_.find(programInput.name);
                if (found != state->buffers_.end()) buffer = &found->second;
            }
            if (buffer == nullptr) {
                throw CoreMLError(CoreMLError::Kind::invalidInput,
                                  fmt::format("The model at {} keeps the state '{}'; make a state with newState() and "
                                              "pass it to the prediction.",
                                              folder, programInput.name));
            }
            if (buffer->isHalves() != programInput.keptInHalves) {
                throw CoreMLError(CoreMLError::Kind::invalidInput,
                                  fmt::format("The state '{}' was not made for the model at {} as it is loaded (another model, "
                                              "or half-precision states set otherwise at its load); make it with this "
                                              "model's newState().",
                                              programInput.name, folder));
            }
            states[programInput.name] = buffer;
            continue;
        }
        const auto value = input.featureValue(programInput.name);
        const auto array = value ? value->multiArrayValue() : std::nullopt;
        if (!array) {
            throw CoreMLError(CoreMLError::Kind::invalidInput,
                              fmt::format("The model at {} needs the input '{}' as a multi-array, but the prediction "
                                          "was given none.",
                                          folder, programInput.name));
        }
        checkShape(folder, programInput, array->shape());
        const ElementType type = programInput.type.element;
        if (programInput.type.isTensor && !storedAsTensor(*array, type) && program_->reusesInput(programInput.name)) {
            inputs[programInput.name] = converted_->tensorFor(programInput.name, *array, type);
            continue;
        }
        Tensor tensor = programInput.keptInHalves ? halvesViewingArray(*array) : tensorViewingArray(*array, type);
        if (!programInput.type.isTensor) tensor.shape.clear();
        inputs[programInput.name] = std::make_shared<const Tensor>(std::move(tensor));
    }

    std::map<std::string, TensorPtr> results = program_->run(inputs, states);
    // An output that reads an input in place is copied first: writing an
    // earlier output into an array the caller also passed in would change it.
    for (auto& [name, result] : results) {
        if (!result->isBorrowed()) continue;
        auto owned = std::make_shared<Tensor>(*result);
        owned->ownStorage();
        result = std::move(owned);
    }
    std::map<std::string, MLFeatureValue> features;
    for (const ProgramOutput& output : program_->outputs()) {
        const Tensor& tensor = *results.at(output.name);
        if (std::optional<MLFeatureValue> feature = nonArrayFeature(output.type, tensor)) {
            features.emplace(output.name, std::move(*feature));
            continue;
        }
        const auto backing = options.outputBackings.find(output.name);
        if (backing != options.outputBackings.end()) {
            MLMultiArray array = backing->second;
            if (array.shape() != tensor.shape) {
                throw CoreMLError(CoreMLError::Kind::invalidInput,
                                  fmt::format("The output backing for '{}' of the model at {} has shape {}, but the "
                                              "model produces {}.",
                                              output.name, folder, shapeText(array.shape()), shapeText(tensor.shape)));
            }
            copyTensorToArray(tensor, array);
            features.emplace(output.name, MLFeatureValue(array));
            continue;
        }
        MLMultiArray array(tensor.shape, arrayTypeFor(tensor.type));
        copyTensorToArray(tensor, array);
        features.emplace(output.name, MLFeatureValue(array));
    }
    return MLDictionaryFeatureProvider(std::move(features));
}

std::vector<MLDictionaryFeatureProvider> MLModel::predictions(const MLArrayBatchProvider& inputs,
                                                              const MLPredictionOptions& options) const {
    std::vector<MLDictionaryFeatureProvider> results;
    results.reserve(inputs.count());
    for (std::size_t i = 0; i < inputs.count(); ++i) results.push_back(prediction(inputs.features(i), options));
    return results;
}

}  // namespace platform::coreml
