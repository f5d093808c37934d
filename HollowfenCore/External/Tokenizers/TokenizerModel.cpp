#include "HollowfenCore/External/Tokenizers/TokenizerModel.hpp"

#include <cstdio>
#include <functional>
#include <map>

#include "HollowfenCore/External/Tokenizers/BPETokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/BertTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerError.hpp"
#include "HollowfenCore/External/Tokenizers/UnigramTokenizer.hpp"

namespace hollowfen::tokenizers {
namespace {

using ModelPointer = std::shared_ptr<const TokenizingModel>;
using ModelBuilder = std::function<ModelPointer(const Config&, const Config&, const AddedTokenIds&)>;

template <typename Model>
ModelBuilder builder() {
    return [](const Config& config, const Config& data, const AddedTokenIds& added) -> ModelPointer {
        return std::make_shared<Model>(config, data, added);
    };
}

const std::map<std::string, ModelBuilder, std::less<>>& modelKinds() {
    static const std::map<std::string, ModelBuilder, std::less<>> kinds = {
        {"BertTokenizer", builder<BertTokenizer>()},
        {"CodeGenTokenizer", builder<BPETokenizer>()},
        {"CodeLlamaTokenizer", builder<BPETokenizer>()},
        {"CohereTokenizer", builder<BPETokenizer>()},
        {"DistilbertTokenizer", builder<BertTokenizer>()},
        {"DistilBertTokenizer", builder<BertTokenizer>()},
        {"FalconTokenizer", builder<BPETokenizer>()},
        {"GemmaTokenizer", builder<BPETokenizer>()},
        {"GPT2Tokenizer", builder<BPETokenizer>()},
        {"LlamaTokenizer", builder<BPETokenizer>()},
        {"RobertaTokenizer", builder<BPETokenizer>()},
        {"T5Tokenizer", builder<T5Tokenizer>()},
        {"TokenizersBackend", builder<BPETokenizer>()},
        {"PreTrainedTokenizer", builder<BPETokenizer>()},
        {"Qwen2Tokenizer", builder<BPETokenizer>()},
        {"WhisperTokenizer", builder<BPETokenizer>()},
        {"XLMRobertaTokenizer", builder<UnigramTokenizer>()},
    };
    return kinds;
}

}  // namespace

std::string withoutFast(std::string className) {
    for (std::size_t at = className.find("Fast"); at != std::string::npos; at = className.find("Fast", at)) {
        className.erase(at, 4);
    }
    return className;
}

ModelPointer TokenizerModel::from(const Config& tokenizerConfig, const Config& tokenizerData,
                                  const AddedTokenIds& addedTokens, bool strict) {
    auto className = tokenizerConfig["tokenizerClass"].string();
    if (!className) throw TokenizerError::missingTokenizerClassInConfig();
    std::string name = withoutFast(*className);
    const auto& kinds = modelKinds();
    if (auto found = kinds.find(name); found != kinds.end()) return found->second(tokenizerConfig, tokenizerData, addedTokens);
    if (strict) throw TokenizerError::unsupportedTokenizer(name);
    std::printf("Warning: Tokenizer model class %s is not registered, falling back to a standard BPE implementation.\n",
                name.c_str());
    std::fflush(stdout);
    return std::make_shared<BPETokenizer>(tokenizerConfig, tokenizerData, addedTokens);
}

std::optional<std::string> TokenizerModel::unknownToken(const Config& tokenizerConfig) {
    Config entry = tokenizerConfig["unkToken"];
    if (auto content = entry["content"].string()) return content;
    return entry.string();
}

std::optional<std::string> addedTokenAsString(const Config& value) {
    if (auto text = value.string()) return text;
    return value["content"].string();
}

}  // namespace hollowfen::tokenizers
