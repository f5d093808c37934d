#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace hollowfen::tokenizers {

// A read-only view of one value of a tokenizer file, read by the rules of
// the model-hub client's configuration reader: a key is tried as written and
// then in its snake-case form, and a value of the wrong JSON type reads as
// absent. The view does not own the document; keep the document alive.
class Config {
public:
    Config() = default;
    explicit Config(const nlohmann::json& node) : node_(&node) {}

    bool present() const { return node_ != nullptr; }
    bool isObject() const { return node_ != nullptr && node_->is_object(); }
    bool isArray() const { return node_ != nullptr && node_->is_array(); }
    const nlohmann::json* json() const { return node_; }

    // The member `key` (or its snake-case form) of an object; absent otherwise.
    Config operator[](std::string_view key) const;
    std::vector<Config> elements() const;

    std::optional<std::string> string() const;
    std::optional<std::int64_t> integer() const;
    std::optional<double> number() const;
    // A JSON boolean, the integer 1 (any other integer is false), or one of
    // "true", "t", "1", "false", "f", "0" in any letter case.
    std::optional<bool> boolean() const;
    bool boolean(bool fallback) const { return boolean().value_or(fallback); }

    // "tokenizerClass" becomes "tokenizer_class"; "ABCKey" becomes "abc_key".
    static std::string snakeCased(std::string_view key);

private:
    const nlohmann::json* node_ = nullptr;
};

}  // namespace hollowfen::tokenizers
