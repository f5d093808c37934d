#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace qwen3asr {

// Why a model description could not be read from JSON.
class ConfigDecodingError : public platform::Error {
public:
    enum class Kind { keyNotFound, typeMismatch };

    static ConfigDecodingError keyNotFound(const std::string& key) {
        return {Kind::keyNotFound, key, "Missing key \"" + key + "\" in the model description"};
    }
    static ConfigDecodingError typeMismatch(const std::string& key, const std::string& expected) {
        return {Kind::typeMismatch, key, "The key \"" + key + "\" of the model description must hold " + expected};
    }

    Kind kind() const { return kind_; }
    const std::string& key() const { return key_; }

private:
    ConfigDecodingError(Kind kind, std::string key, const std::string& description)
        : Error(description), kind_(kind), key_(std::move(key)) {}

    Kind kind_;
    std::string key_;
};

}  // namespace qwen3asr
