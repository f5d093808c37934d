#include "HollowfenCore/External/Tokenizers/LlamaPreTrainedTokenizer.hpp"

#include "HollowfenCore/External/Tokenizers/PostProcessor.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerModel.hpp"

namespace hollowfen::tokenizers {
namespace {

constexpr std::string_view kWordStart = "\u2581";

bool isLegacyConfig(const nlohmann::json& tokenizerConfig) { return Config(tokenizerConfig)["legacy"].boolean(true); }

nlohmann::json specialItem(const std::string& token, int typeId) {
    return {{"SpecialToken", {{"id", token}, {"type_id", typeId}}}};
}

nlohmann::json sequenceItem(const char* id, int typeId) { return {{"Sequence", {{"id", id}, {"type_id", typeId}}}}; }

const nlohmann::json* member(const nlohmann::json& object, const char* key, const char* snakeKey) {
    if (!object.is_object()) return nullptr;
    if (auto found = object.find(key); found != object.end()) return &*found;
    if (auto found = object.find(snakeKey); found != object.end()) return &*found;
    return nullptr;
}

}  // namespace

std::optional<nlohmann::json> LlamaPreTrainedTokenizer::maybeUpdatePostProcessor(const nlohmann::json& tokenizerConfig,
                                                                                  const nlohmann::json* processorConfig) {
    if (processorConfig != nullptr) {
        auto existing = PostProcessorFactory::fromConfig(Config(*processorConfig));
        if (existing && existing->type() == PostProcessorType::templateProcessing) return std::nullopt;
    }
    Config config(tokenizerConfig);
    bool addBos = config["addBosToken"].boolean(false);
    auto bos = addedTokenAsString(config["bosToken"]);
    if (addBos && !bos) throw TokenizerError::mismatchedConfig("add_bos_token is True but bos_token is nil");
    bool addEos = config["addEosToken"].boolean(false);
    auto eos = addedTokenAsString(config["eosToken"]);
    if (addEos && !eos) throw TokenizerError::mismatchedConfig("add_eos_token is True but eos_token is nil");

    nlohmann::json single = nlohmann::json::array();
    if (addBos) single.push_back(specialItem(*bos, 0));
    single.push_back(sequenceItem("A", 0));
    if (addEos) single.push_back(specialItem(*eos, 0));
    nlohmann::json pair = single;
    if (addBos) pair.push_back(specialItem(*bos, 1));
    pair.push_back(sequenceItem("B", 1));
    if (addEos) pair.push_back(specialItem(*eos, 1));
    return nlohmann::json{{"type", "TemplateProcessing"}, {"single", single}, {"pair", pair}};
}

nlohmann::json LlamaPreTrainedTokenizer::adjustedData(const nlohmann::json& tokenizerConfig,
                                                      const nlohmann::json& tokenizerData) {
    nlohmann::json data = tokenizerData.is_object() ? tokenizerData : nlohmann::json::object();
    if (!isLegacyConfig(tokenizerConfig)) {
        data.erase("normalizer");
        data.erase("pre_tokenizer");
        data.erase("preTokenizer");
        data["pre_tokenizer"] = {
            {"type", "Metaspace"}, {"replacement", kWordStart}, {"add_prefix_space", true}, {"prepend_scheme", "first"}};
    }
    const nlohmann::json* received = member(tokenizerData, "postProcessor", "post_processor");
    if (auto updated = maybeUpdatePostProcessor(tokenizerConfig, received)) {
        data.erase("postProcessor");
        data["post_processor"] = updated->is_object() ? *updated : nlohmann::json::object();
    }
    return data;
}

LlamaPreTrainedTokenizer::LlamaPreTrainedTokenizer(const nlohmann::json& tokenizerConfig,
                                                   const nlohmann::json& tokenizerData, bool strict)
    : PreTrainedTokenizer(tokenizerConfig, adjustedData(tokenizerConfig, tokenizerData), strict),
      isLegacy_(isLegacyConfig(tokenizerConfig)) {}

std::vector<std::string> LlamaPreTrainedTokenizer::tokenize(std::string_view text) const {
    if (isLegacy_ || text.empty()) return PreTrainedTokenizer::tokenize(text);
    std::string prepared(kWordStart);
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, kWordStart.size()) == kWordStart) {
            prepared += ' ';
            i += kWordStart.size();
        } else {
            prepared += text[i++];
        }
    }
    std::vector<std::string> tokens = PreTrainedTokenizer::tokenize(prepared);
    if (tokens.size() > 1 && tokens[0] == kWordStart && specialTokens().contains(tokens[1])) tokens.erase(tokens.begin());
    return tokens;
}

}  // namespace hollowfen::tokenizers
