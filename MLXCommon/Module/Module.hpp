#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/MLX/IO/Safetensors.hpp"
#include "Platform/MLX/MLXArray.hpp"

namespace mlxcommon {

using platform::mlx::MLXArray;
using platform::mlx::WeightMap;

// A layer: named parameter arrays and named sub-layers (single children and
// child lists, whose elements are addressed by position). Parameters are
// reached by their dotted path from the module, "layers.0.weight", which is
// also how safetensors files name them.
class Module {
public:
    virtual ~Module() = default;
    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // This module's own parameter; throws MLXError for a name it does not hold.
    const MLXArray& parameter(const std::string& name) const;
    bool hasParameter(const std::string& name) const;

    // Every parameter of this module and of its children at every depth, by path.
    WeightMap parameters() const;

    // Replaces the named parameters of this module (paths with dots reach
    // into children) with no shape or type check; other parameters stay.
    // Throws MLXError naming a path that reaches no parameter.
    void update(const WeightMap& arrays);

    // Marks every parameter, here and below, as not trainable.
    void freeze();
    bool isFrozen(const std::string& path) const;

    // Bytes held by every parameter, here and below.
    std::size_t parameterMemoryBytes() const;
    // Replaces every parameter, here and below, by an empty array and gives
    // the freed buffers back.
    void clearParameters();

protected:
    void registerParameter(const std::string& name, MLXArray array);
    void registerChild(const std::string& name, std::shared_ptr<Module> child);
    void registerChildList(const std::string& name, std::vector<std::shared_ptr<Module>> children);

private:
    // The module that owns the parameter at `path`, and the parameter's own name.
    std::pair<Module*, std::string> owner(const std::string& path);
    void collect(const std::string& prefix, WeightMap& into) const;
    std::vector<std::pair<std::string, Module*>> namedChildren() const;

    std::map<std::string, MLXArray> parameters_;
    std::map<std::string, std::shared_ptr<Module>> children_;
    std::map<std::string, std::vector<std::shared_ptr<Module>>> childLists_;
    std::set<std::string> frozen_;
};

}  // namespace mlxcommon
