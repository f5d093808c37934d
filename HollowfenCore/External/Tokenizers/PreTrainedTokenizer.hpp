#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "HollowfenCore/External/Tokenizers/Decoder.hpp"
#include "HollowfenCore/External/Tokenizers/Normalizer.hpp"
#include "HollowfenCore/External/Tokenizers/PostProcessor.hpp"
#include "HollowfenCore/External/Tokenizers/PreTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/Tokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizingModel.hpp"
#include "Platform/Unicode/Regex.hpp"

namespace hollowfen::tokenizers {

// The tokenizer built from `tokenizer_config.json` and `tokenizer.json`: cut
// the text at added tokens, normalize, pre-tokenize, run the model,
// post-process, map to ids; and back through the decoder. Never changes
// after construction, so one instance serves several threads at once.
class PreTrainedTokenizer : public Tokenizer {
public:
    // Throws TokenizerError, TokenizerDataError or the model's errors; nothing
    // of a failed construction is kept.
    PreTrainedTokenizer(const nlohmann::json& tokenizerConfig, const nlohmann::json& tokenizerData, bool strict);

    std::vector<std::string> tokenize(std::string_view text) const override;
    using Tokenizer::encode;
    // Throws TokenizerEncodingError for a token without an id when the model
    // has no unknown token, or when a pattern runs past its time limit.
    std::vector<int> encode(std::string_view text, bool addSpecialTokens) const override;
    using Tokenizer::decode;
    std::string decode(const std::vector<int>& tokens, bool skipSpecialTokens) const override;

    std::optional<int> convertTokenToId(std::string_view token) const override;
    std::optional<std::string> convertIdToToken(int id) const override;

    std::optional<std::string> bosToken() const override { return model_->bosToken(); }
    std::optional<int> bosTokenId() const override { return model_->bosTokenId(); }
    std::optional<std::string> eosToken() const override { return model_->eosToken(); }
    std::optional<int> eosTokenId() const override { return model_->eosTokenId(); }
    std::optional<std::string> unknownToken() const override { return model_->unknownToken(); }
    std::optional<int> unknownTokenId() const override { return model_->unknownTokenId(); }

    const TokenizingModel& model() const { return *model_; }
    const TextMap<int>& specialTokens() const { return specialTokens_; }
    const std::unordered_set<std::string>& addedTokens() const { return addedTokens_; }
    const nlohmann::json& tokenizerConfig() const { return tokenizerConfig_; }
    std::string cleanUp(std::string text) const;

protected:
    std::vector<std::string> fuseUnknown(std::vector<std::string> tokens) const;

private:
    std::vector<std::string> tokenizeSection(const std::string& section, bool isFirst) const;
    std::optional<int> idOrUnknown(std::string_view token) const;

    std::shared_ptr<const TokenizingModel> model_;
    std::unordered_set<std::string> addedTokens_;
    TextMap<int> specialTokens_;
    std::optional<platform::unicode::Regex> addedTokensRegex_;
    std::string addedTokensPattern_;
    std::shared_ptr<const PreTokenizer> preTokenizer_;
    std::shared_ptr<const Normalizer> normalizer_;
    std::shared_ptr<const PostProcessor> postProcessor_;
    std::shared_ptr<const Decoder> decoder_;
    nlohmann::json tokenizerConfig_;
    bool cleanUpTokenizationSpaces_ = true;
};

}  // namespace hollowfen::tokenizers
