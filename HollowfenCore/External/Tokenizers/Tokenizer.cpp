#include "HollowfenCore/External/Tokenizers/Tokenizer.hpp"

#include "HollowfenCore/External/Tokenizers/TokenizingModel.hpp"

namespace hollowfen::tokenizers {

std::vector<std::optional<int>> Tokenizer::convertTokensToIds(const std::vector<std::string>& tokens) const {
    std::vector<std::optional<int>> out;
    out.reserve(tokens.size());
    for (const std::string& token : tokens) out.push_back(convertTokenToId(token));
    return out;
}

std::vector<std::optional<std::string>> Tokenizer::convertIdsToTokens(const std::vector<int>& ids) const {
    std::vector<std::optional<std::string>> out;
    out.reserve(ids.size());
    for (int id : ids) out.push_back(convertIdToToken(id));
    return out;
}

std::vector<std::optional<int>> TokenizingModel::convertTokensToIds(const std::vector<std::string>& tokens) const {
    std::vector<std::optional<int>> out;
    out.reserve(tokens.size());
    for (const std::string& token : tokens) out.push_back(convertTokenToId(token));
    return out;
}

std::vector<std::optional<std::string>> TokenizingModel::convertIdsToTokens(const std::vector<int>& ids) const {
    std::vector<std::optional<std::string>> out;
    out.reserve(ids.size());
    for (int id : ids) out.push_back(convertIdToToken(id));
    return out;
}

}  // namespace hollowfen::tokenizers
