#include "MLXCommon/Module/Module.hpp"

#include <charconv>
#include <optional>

#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Memory.hpp"

namespace mlxcommon {
namespace {

using platform::mlx::MLXError;

[[noreturn]] void noSuchParameter(const std::string& path) {
    throw MLXError(MLXError::Kind::invalidArgument,
                   "The weights name \"" + path + "\", which is no parameter of the model; check that the weight "
                   "file belongs to this model.");
}

std::optional<std::size_t> index(const std::string& text) {
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

const MLXArray& Module::parameter(const std::string& name) const {
    auto found = parameters_.find(name);
    if (found == parameters_.end()) noSuchParameter(name);
    return found->second;
}

bool Module::hasParameter(const std::string& name) const { return parameters_.count(name) > 0; }

void Module::registerParameter(const std::string& name, MLXArray array) { parameters_[name] = std::move(array); }

void Module::registerChild(const std::string& name, std::shared_ptr<Module> child) {
    children_[name] = std::move(child);
}

void Module::registerChildList(const std::string& name, std::vector<std::shared_ptr<Module>> children) {
    childLists_[name] = std::move(children);
}

std::vector<std::pair<std::string, Module*>> Module::namedChildren() const {
    std::vector<std::pair<std::string, Module*>> named;
    for (const auto& [name, child] : children_) named.emplace_back(name, child.get());
    for (const auto& [name, list] : childLists_) {
        for (std::size_t i = 0; i < list.size(); ++i) named.emplace_back(name + "." + std::to_string(i), list[i].get());
    }
    return named;
}

void Module::collect(const std::string& prefix, WeightMap& into) const {
    for (const auto& [name, array] : parameters_) into[prefix + name] = array;
    for (const auto& [name, child] : namedChildren()) child->collect(prefix + name + ".", into);
}

WeightMap Module::parameters() const {
    WeightMap all;
    collect("", all);
    return all;
}

std::pair<Module*, std::string> Module::owner(const std::string& path) {
    if (parameters_.count(path)) return {this, path};
    std::size_t dot = path.find('.');
    if (dot == std::string::npos) noSuchParameter(path);
    std::string head = path.substr(0, dot);
    std::string rest = path.substr(dot + 1);
    if (auto child = children_.find(head); child != children_.end()) return child->second->owner(rest);
    auto list = childLists_.find(head);
    std::size_t next = rest.find('.');
    auto position = index(rest.substr(0, next));
    if (list == childLists_.end() || !position || *position >= list->second.size() || next == std::string::npos) {
        noSuchParameter(path);
    }
    return list->second[*position]->owner(rest.substr(next + 1));
}

void Module::update(const WeightMap& arrays) {
    for (const auto& [path, array] : arrays) {
        auto [module, name] = owner(path);
        module->parameters_[name] = array;
    }
}

void Module::freeze() {
    for (const auto& [name, array] : parameters_) frozen_.insert(name);
    for (const auto& [name, child] : namedChildren()) child->freeze();
}

bool Module::isFrozen(const std::string& path) const {
    auto [module, name] = const_cast<Module*>(this)->owner(path);
    return module->frozen_.count(name) > 0;
}

std::size_t Module::parameterMemoryBytes() const {
    std::size_t total = 0;
    for (const auto& [path, array] : parameters()) total += array.nbytes();
    return total;
}

void Module::clearParameters() {
    for (auto& [name, array] : parameters_) array = MLXArray();
    for (const auto& [name, child] : namedChildren()) child->clearParameters();
    platform::mlx::memory::clearCache();
}

}  // namespace mlxcommon
