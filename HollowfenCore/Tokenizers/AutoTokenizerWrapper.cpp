#include "HollowfenCore/Tokenizers/AutoTokenizerWrapper.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HollowfenCore/External/Tokenizers/Config.hpp"
#include "HollowfenCore/External/Tokenizers/LlamaPreTrainedTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/PreTrainedTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerModel.hpp"

namespace hollowfen::tokenizers {
namespace {

using TokenizerPointer = std::shared_ptr<const Tokenizer>;
using TokenizerClass = std::function<TokenizerPointer(const nlohmann::json&, const nlohmann::json&, bool)>;

// The tokenizer classes by class name; any other name gets the plain pipeline.
const std::map<std::string, TokenizerClass, std::less<>>& tokenizerClasses() {
    static const std::map<std::string, TokenizerClass, std::less<>> classes = {
        {"LlamaTokenizer",
         [](const nlohmann::json& config, const nlohmann::json& data, bool strict) -> TokenizerPointer {
             return std::make_shared<LlamaPreTrainedTokenizer>(config, data, strict);
         }},
    };
    return classes;
}

TokenizerPointer plainPipeline(const nlohmann::json& config, const nlohmann::json& data, bool strict) {
    return std::make_shared<PreTrainedTokenizer>(config, data, strict);
}

// Every file the tokenizer or its configuration may be read from.
const std::vector<std::string> tokenizerFileNames = {"config.json", "tokenizer_config.json", "chat_template.jinja",
                                                     "chat_template.json", "tokenizer.json"};

const nlohmann::json& requiredConfig(const TokenizerFiles& files) {
    if (!files.tokenizerConfig) throw TokenizerError::missingConfig();
    return *files.tokenizerConfig;
}

}  // namespace

TokenizerWrapper AutoTokenizerWrapper::fromPretrained(const TokenizerFiles& files, bool strict) {
    const nlohmann::json& config = requiredConfig(files);
    TokenizerClass build = plainPipeline;
    if (auto className = Config(config)["tokenizerClass"].string()) {
        const auto& classes = tokenizerClasses();
        if (auto found = classes.find(withoutFast(*className)); found != classes.end()) build = found->second;
    }
    return TokenizerWrapper(build(config, files.tokenizerData, strict));
}

TokenizerWrapper AutoTokenizerWrapper::fromPretrained(const std::string& repoId, const HubApiWrapper& hubApi,
                                                      bool strict) {
    std::filesystem::path folder = hubApi.snapshot(HubRepo{repoId, HubRepoType::models}, "main", tokenizerFileNames);
    return fromPretrained(TokenizerFiles::read(folder), strict);
}

TokenizerWrapper AutoTokenizerWrapper::fromModelFolder(const std::filesystem::path& folder, bool strict) {
    TokenizerFiles files = TokenizerFiles::read(folder);
    // Deliberately without the class table: a folder always gets the plain pipeline.
    return TokenizerWrapper(plainPipeline(requiredConfig(files), files.tokenizerData, strict));
}

}  // namespace hollowfen::tokenizers
