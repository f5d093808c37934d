#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HollowfenCore/External/Tokenizers/Config.hpp"

namespace hollowfen::tokenizers {

enum class PostProcessorType { templateProcessing, byteLevel, robertaProcessing, bertProcessing, sequence };

// Adds a model's special tokens around the token texts of an encoded text
// (and of an optional second text). Post-processors never change after
// construction and may be shared between threads.
class PostProcessor {
public:
    virtual ~PostProcessor() = default;
    virtual std::vector<std::string> postProcess(std::vector<std::string> tokens,
                                                 const std::optional<std::vector<std::string>>& tokensPair,
                                                 bool addSpecialTokens) const = 0;
    virtual PostProcessorType type() const = 0;
    std::vector<std::string> operator()(std::vector<std::string> tokens,
                                        const std::optional<std::vector<std::string>>& tokensPair,
                                        bool addSpecialTokens) const {
        return postProcess(std::move(tokens), tokensPair, addSpecialTokens);
    }
};

class PostProcessorFactory {
public:
    // None for an absent entry or one without a string `type`; throws
    // TokenizerDataError for an entry that cannot be built.
    static std::shared_ptr<const PostProcessor> fromConfig(const Config& config);
};

}  // namespace hollowfen::tokenizers
