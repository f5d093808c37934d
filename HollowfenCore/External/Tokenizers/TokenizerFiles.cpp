#include "HollowfenCore/External/Tokenizers/TokenizerFiles.hpp"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>

#include "HollowfenCore/External/Tokenizers/Config.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerLimits.hpp"
#include "HollowfenCore/Hub/HubError.hpp"

namespace hollowfen::tokenizers {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> readBounded(const fs::path& path, std::uintmax_t limit) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::uintmax_t size = fs::file_size(path, error);
    if (error) throw TokenizerDataError(fmt::format("Could not read {}: {}", path.string(), error.message()));
    if (size > limit) {
        throw TokenizerDataError(fmt::format("{} is {} bytes long; at most {} are accepted.", path.filename().string(), size, limit));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TokenizerDataError(fmt::format("Could not open {}.", path.string()));
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size)) throw TokenizerDataError(fmt::format("Could not read {}.", path.string()));
    return text;
}

// Deep nesting would exhaust the parser's stack; count it before parsing.
std::size_t nestingDepth(const std::string& text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

std::optional<nlohmann::json> readJSON(const fs::path& path, std::uintmax_t limit) {
    auto text = readBounded(path, limit);
    if (!text) return std::nullopt;
    return TokenizerFiles::parse(*text, path.filename().string());
}

// "whisper" gives "Whisper"; every word starts upper-case, the rest is lower-case.
std::string capitalized(const std::string& text) {
    std::string out;
    bool wordStart = true;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        bool alphanumeric = std::isalnum(byte) != 0;
        out += static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
        wordStart = !alphanumeric;
    }
    return out;
}

void addChatTemplate(std::optional<nlohmann::json>& tokenizerConfig, const fs::path& folder) {
    std::optional<std::string> chatTemplate = readBounded(folder / "chat_template.jinja", TokenizerLimits::maxConfigFileBytes);
    if (!chatTemplate) {
        auto json = readJSON(folder / "chat_template.json", TokenizerLimits::maxConfigFileBytes);
        if (json) chatTemplate = Config(*json)["chat_template"].string();
    }
    if (!chatTemplate) return;
    if (!tokenizerConfig) tokenizerConfig = nlohmann::json::object();
    (*tokenizerConfig)["chat_template"] = *chatTemplate;
}

void addClassFromModelType(nlohmann::json& tokenizerConfig, const fs::path& folder) {
    if (Config(tokenizerConfig)["tokenizerClass"].string()) return;
    auto modelConfig = readJSON(folder / "config.json", TokenizerLimits::maxConfigFileBytes);
    if (!modelConfig) return;
    auto modelType = Config(*modelConfig)["modelType"].string();
    if (modelType) tokenizerConfig["tokenizer_class"] = capitalized(*modelType) + "Tokenizer";
}

}  // namespace

nlohmann::json TokenizerFiles::parse(const std::string& text, const std::string& fileName) {
    if (nestingDepth(text) > TokenizerLimits::maxJSONDepth) {
        throw TokenizerDataError(fmt::format("{} nests deeper than {} levels; it is not a tokenizer file.", fileName,
                                             TokenizerLimits::maxJSONDepth));
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw TokenizerDataError(fmt::format("{} is not valid JSON ({}).", fileName, error.what()));
    }
}

TokenizerFiles TokenizerFiles::read(const fs::path& folder) {
    TokenizerFiles files;
    files.tokenizerConfig = readJSON(folder / "tokenizer_config.json", TokenizerLimits::maxConfigFileBytes);
    if (files.tokenizerConfig && !files.tokenizerConfig->is_object()) {
        throw TokenizerDataError("tokenizer_config.json does not hold a JSON object.");
    }
    addChatTemplate(files.tokenizerConfig, folder);
    if (files.tokenizerConfig) addClassFromModelType(*files.tokenizerConfig, folder);
    auto data = readJSON(folder / "tokenizer.json", TokenizerLimits::maxTokenizerFileBytes);
    if (!data) throw HubError(HubError::Kind::configurationMissing, "Required configuration file missing: tokenizer.json");
    files.tokenizerData = std::move(*data);
    return files;
}

}  // namespace hollowfen::tokenizers
