#include "Platform/CoreML/ModelDescriptionReader.hpp"

#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/CoreML/ArrayConversion.hpp"

namespace platform::coreml {

namespace {

using nlohmann::json;

MLFeatureDescription describe(const std::string& name, const ValueType& type) {
    MLFeatureDescription description;
    description.name = name;
    if (type.isDictionary || (!type.isTensor && (type.element == ElementType::string || type.element == ElementType::int64))) {
        description.type = type.isDictionary ? MLFeatureType::dictionary
                           : type.element == ElementType::string ? MLFeatureType::string
                                                                  : MLFeatureType::int64;
        return description;
    }
    description.type = MLFeatureType::multiArray;
    MLMultiArrayConstraint constraint;
    constraint.shape = type.isTensor ? type.shape : std::vector<std::int64_t>{1};
    constraint.dataType = arrayTypeFor(type.element);
    description.multiArrayConstraint = constraint;
    return description;
}

// metadata.json writes shapes as text holding a JSON list, "[1, 80, 3000]".
std::optional<json> embeddedList(const json& entry, const char* key) {
    if (!entry.contains(key)) return std::nullopt;
    const json& value = entry[key];
    if (value.is_array()) return value;
    if (!value.is_string()) return std::nullopt;
    json parsed = json::parse(value.get<std::string>(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    return parsed;
}

std::optional<MLMultiArrayDataType> parseDataType(const std::string& name) {
    if (name == "Float16") return MLMultiArrayDataType::float16;
    if (name == "Float32") return MLMultiArrayDataType::float32;
    if (name == "Float64" || name == "Double") return MLMultiArrayDataType::float64;
    if (name == "Int32") return MLMultiArrayDataType::int32;
    return std::nullopt;
}

MLFeatureDescription describe(const json& entry) {
    MLFeatureDescription description;
    description.name = entry.value("name", "");
    description.isOptional = entry.value("isOptional", "0") == "1";
    const std::string type = entry.value("type", "MultiArray");
    if (type == "Int64") {
        description.type = MLFeatureType::int64;
        return description;
    }
    if (type == "Double") {
        description.type = MLFeatureType::double_;
        return description;
    }
    if (type == "String") {
        description.type = MLFeatureType::string;
        return description;
    }
    if (type == "Dictionary") {
        description.type = MLFeatureType::dictionary;
        return description;
    }
    MLMultiArrayConstraint constraint;
    constraint.dataType = parseDataType(entry.value("dataType", "Float32")).value_or(MLMultiArrayDataType::float32);
    if (const auto shape = embeddedList(entry, "shape")) constraint.shape = shape->get<std::vector<std::int64_t>>();
    if (const auto ranges = embeddedList(entry, "shapeRange")) {
        for (const json& range : *ranges) {
            if (range.is_array() && range.size() == 2) {
                constraint.shapeConstraint.sizeRangeForDimension.emplace_back(range[0].get<std::int64_t>(),
                                                                             range[1].get<std::int64_t>());
            }
        }
    }
    if (const auto shapes = embeddedList(entry, "enumeratedShapes")) {
        for (const json& shape : *shapes) {
            constraint.shapeConstraint.enumeratedShapes.push_back(shape.get<std::vector<std::int64_t>>());
        }
    }
    description.multiArrayConstraint = constraint;
    return description;
}

std::optional<MLModelDescription> fromMetadata(const std::filesystem::path& path) {
    std::ifstream stream(path);
    if (!stream) return std::nullopt;
    const json document = json::parse(stream, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    const json& root = document.is_array() && !document.empty() ? document[0] : document;
    if (!root.is_object() || !root.contains("inputSchema") || !root.contains("outputSchema")) return std::nullopt;
    try {
        MLModelDescription description;
        for (const json& entry : root["inputSchema"]) {
            MLFeatureDescription feature = describe(entry);
            description.inputDescriptionsByName[feature.name] = feature;
        }
        for (const json& entry : root["outputSchema"]) {
            MLFeatureDescription feature = describe(entry);
            description.outputDescriptionsByName[feature.name] = feature;
        }
        if (root.contains("userDefinedMetadata") && root["userDefinedMetadata"].is_object()) {
            for (const auto& [key, value] : root["userDefinedMetadata"].items()) {
                if (value.is_string()) description.metadata[key] = value.get<std::string>();
            }
        }
        return description;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

MLModelDescription readModelDescription(const std::filesystem::path& modelFolder, const Program& program) {
    MLModelDescription description;
    if (auto fromFile = fromMetadata(modelFolder / "metadata.json")) {
        description = *fromFile;
    } else {
        for (const ProgramInput& input : program.inputs()) {
            if (!input.type.isState) description.inputDescriptionsByName[input.name] = describe(input.name, input.type);
        }
        for (const ProgramOutput& output : program.outputs()) {
            description.outputDescriptionsByName[output.name] = describe(output.name, output.type);
        }
    }
    for (const ProgramInput& input : program.inputs()) {
        if (!input.type.isState) continue;
        MLFeatureDescription state = describe(input.name, input.type);
        state.type = MLFeatureType::state;
        description.inputDescriptionsByName.erase(input.name);
        description.stateDescriptionsByName[input.name] = state;
    }
    return description;
}

}  // namespace platform::coreml
