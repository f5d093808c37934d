#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HollowfenCore/External/Tokenizers/Tokenizer.hpp"

namespace hollowfen::tokenizers {

// The facade the Whisper package uses: forwards every call to the tokenizer
// it holds. Copies share the one tokenizer, which never changes.
class TokenizerWrapper {
public:
    explicit TokenizerWrapper(std::shared_ptr<const Tokenizer> impl) : impl_(std::move(impl)) {}

    std::vector<int> encode(std::string_view text) const { return impl_->encode(text); }
    std::vector<int> encode(std::string_view text, bool addSpecialTokens) const { return impl_->encode(text, addSpecialTokens); }
    std::string decode(const std::vector<int>& tokens) const { return impl_->decode(tokens); }
    std::string decode(const std::vector<int>& tokens, bool skipSpecialTokens) const {
        return impl_->decode(tokens, skipSpecialTokens);
    }
    // None for a text that is not exactly a token of the vocabulary; ask for
    // unknownTokenId() where the unknown token should stand in.
    std::optional<int> convertTokenToId(std::string_view token) const { return impl_->convertTokenToId(token); }
    std::optional<std::string> convertIdToToken(int id) const { return impl_->convertIdToToken(id); }
    std::vector<std::string> tokenize(std::string_view text) const { return impl_->tokenize(text); }
    std::vector<std::optional<int>> convertTokensToIds(const std::vector<std::string>& tokens) const {
        return impl_->convertTokensToIds(tokens);
    }
    std::vector<std::optional<std::string>> convertIdsToTokens(const std::vector<int>& ids) const {
        return impl_->convertIdsToTokens(ids);
    }

    std::optional<std::string> bosToken() const { return impl_->bosToken(); }
    std::optional<int> bosTokenId() const { return impl_->bosTokenId(); }
    std::optional<std::string> eosToken() const { return impl_->eosToken(); }
    std::optional<int> eosTokenId() const { return impl_->eosTokenId(); }
    std::optional<std::string> unknownToken() const { return impl_->unknownToken(); }
    std::optional<int> unknownTokenId() const { return impl_->unknownTokenId(); }

    const Tokenizer& impl() const { return *impl_; }

private:
    std::shared_ptr<const Tokenizer> impl_;
};

}  // namespace hollowfen::tokenizers
