#include "HollowfenCore/Models/ModelUtilities.hpp"

#include <map>
#include <system_error>

namespace hollowfen {
namespace {

namespace fs = std::filesystem;
using platform::coreml::MLFeatureDescription;

const char* packageModelFile = "Data/com.apple.CoreML/model.mlmodel";

bool somethingAt(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

std::optional<std::int64_t> dimension(const std::map<std::string, MLFeatureDescription>& features,
                                      const std::string& name, std::size_t position) {
    auto found = features.find(name);
    if (found == features.end() || !found->second.multiArrayConstraint) return std::nullopt;
    const auto& shape = found->second.multiArrayConstraint->shape;
    if (position >= shape.size()) return std::nullopt;
    return shape[position];
}

}  // namespace

fs::path ModelUtilities::detectModelURL(const fs::path& folder, const std::string& name) {
    fs::path compiled = folder / (name + ".mlmodelc");
    fs::path package = folder / (name + ".mlpackage") / packageModelFile;
    if (somethingAt(package) && !somethingAt(compiled)) return package;
    return compiled;
}

fs::path ModelUtilities::detectModelURL(const fs::path& folder, const std::string& name, bool recursive) {
    if (!recursive) return detectModelURL(folder, name);
    const std::string wanted = name + ".mlmodelc";
    fs::path direct = folder / wanted;
    if (somethingAt(direct)) return direct;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() == wanted) return it->path();
    }
    return direct;
}

std::optional<fs::path> ModelUtilities::detectModelURL(const fs::path& folder) {
    std::error_code error;
    std::optional<fs::path> firstPackage;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& item = it->path();
        if (item.extension() == ".mlmodelc") return item;
        if (item.extension() == ".mlpackage" && !firstPackage) firstPackage = item / packageModelFile;
    }
    if (error) return std::nullopt;
    return firstPackage;
}

std::optional<std::int64_t> ModelUtilities::getModelInputDimension(const platform::coreml::MLModel* model,
                                                                   const std::string& name, std::size_t position) {
    if (model == nullptr) return std::nullopt;
    return dimension(model->modelDescription().inputDescriptionsByName, name, position);
}

std::optional<std::int64_t> ModelUtilities::getModelOutputDimension(const platform::coreml::MLModel* model,
                                                                    const std::string& name, std::size_t position) {
    if (model == nullptr) return std::nullopt;
    return dimension(model->modelDescription().outputDescriptionsByName, name, position);
}

}  // namespace hollowfen
