#include "AudioCommon/Tokenizer/Qwen3Tokenizer.hpp"

#include <charconv>
#include <iostream>
#include <limits>

#include <nlohmann/json.hpp>

#include "AudioCommon/Tokenizer/ByteLevelTables.hpp"
#include "AudioCommon/Tokenizer/TokenizerError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace audiocommon {
namespace {

namespace fs = std::filesystem;
namespace unicode = platform::unicode;

// The Qwen3 vocabulary file is under 10 MB; anything far larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

std::string readBounded(const fs::path& file) {
    std::error_code error;
    std::uintmax_t size = fs::file_size(file, error);
    if (!error && size > kMaxFileBytes) {
        throw TokenizerError::invalidFormat(file.filename().string() + " holds " + std::to_string(size) +
                                            " bytes, more than a tokenizer file can");
    }
    return platform::files::readFile(file);
}

nlohmann::json readJSON(const fs::path& file) {
    nlohmann::json parsed = nlohmann::json::parse(readBounded(file), nullptr, false);
    if (parsed.is_discarded()) throw TokenizerError::invalidFormat(file.filename().string() + " is not valid JSON");
    return parsed;
}

bool fitsId(const nlohmann::json& value) {
    if (!value.is_number_integer()) return false;
    std::int64_t id = value.get<std::int64_t>();
    return id >= std::numeric_limits<int>::min() && id <= std::numeric_limits<int>::max();
}

// "+12", "-3", "151643": an optional sign, then digits only, within the range of an id.
std::optional<int> decimalKey(const std::string& key) {
    std::size_t start = !key.empty() && (key.front() == '+' || key.front() == '-') ? 1 : 0;
    if (start == key.size()) return std::nullopt;
    for (std::size_t i = start; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return std::nullopt;
    }
    const char* first = key.data() + (key.front() == '+' ? 1 : 0);
    int value = 0;
    auto [end, error] = std::from_chars(first, key.data() + key.size(), value);
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return value;
}

bool isLineSeparator(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result(1);
    for (char32_t c : unicode::scalars(text)) {
        if (isLineSeparator(c)) {
            result.emplace_back();
        } else {
            unicode::appendUTF8(result.back(), c);
        }
    }
    return result;
}

std::vector<std::string> splitAtEveryBlank(const std::string& line) {
    std::vector<std::string> parts(1);
    for (char c : line) {
        if (c == ' ') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

bool isSpecialMarker(const std::string& token) {
    return token.size() >= 4 && token.rfind("<|", 0) == 0 && token.compare(token.size() - 2, 2, "|>") == 0;
}

bool isTag(const std::string& token) {
    return token.size() >= 2 && token.front() == '<' && token.back() == '>' && token.find('|') == std::string::npos;
}

}  // namespace

void Qwen3Tokenizer::add(int id, const std::string& token) {
    idToToken_[id] = token;
    tokenToId_[token] = id;
}

void Qwen3Tokenizer::load(const fs::path& vocabFile) {
    nlohmann::json vocab = readJSON(vocabFile);
    bool allIds = vocab.is_object();
    for (auto it = vocab.begin(); allIds && it != vocab.end(); ++it) allIds = fitsId(it.value());
    if (!allIds) throw TokenizerError::invalidFormat("Expected {token: id} dictionary");
    for (auto it = vocab.begin(); it != vocab.end(); ++it) add(it.value().get<int>(), it.key());

    fs::path folder = vocabFile.parent_path();
    if (fs::exists(folder / "tokenizer_config.json")) loadAddedTokens(folder / "tokenizer_config.json");
    if (fs::exists(folder / "merges.txt")) loadMerges(folder / "merges.txt");
    std::cerr << "Loaded tokenizer with " << idToToken_.size() << " tokens, " << bpeMerges_.size() << " merges\n";
}

void Qwen3Tokenizer::loadAddedTokens(const fs::path& file) {
    nlohmann::json config = readJSON(file);
    if (!config.is_object()) return;
    auto decoder = config.find("added_tokens_decoder");
    if (decoder == config.end() || !decoder->is_object()) return;
    for (const auto& entry : *decoder) {
        if (!entry.is_object()) return;
    }
    int count = 0;
    for (auto it = decoder->begin(); it != decoder->end(); ++it) {
        auto id = decimalKey(it.key());
        auto content = it.value().find("content");
        if (!id || content == it.value().end() || !content->is_string()) continue;
        add(*id, content->get<std::string>());
        ++count;
    }
    std::cerr << "Loaded " << count << " added tokens from tokenizer_config.json\n";
}

void Qwen3Tokenizer::loadMerges(const fs::path& file) {
    std::string text = readBounded(file);
    if (!unicode::isValidUTF8(text)) throw TokenizerError::invalidFormat("merges.txt is not UTF-8 text");
    std::vector<std::string> all = lines(text);
    for (std::size_t number = 0; number < all.size(); ++number) {
        const std::string& line = all[number];
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> parts = splitAtEveryBlank(line);
        if (parts.size() != 2) continue;
        bpeMerges_.emplace_back(parts[0], parts[1]);
        bpeMergeRanks_[parts[0] + " " + parts[1]] = static_cast<int>(number);
    }
}

std::optional<int> Qwen3Tokenizer::rank(const std::string& first, const std::string& second) const {
    auto found = bpeMergeRanks_.find(first + " " + second);
    if (found == bpeMergeRanks_.end()) return std::nullopt;
    return found->second;
}

std::string Qwen3Tokenizer::encodeByteLevelToken(const std::string& word) {
    const auto& tables = ByteLevelTables::shared();
    std::string encoded;
    for (unsigned char byte : word) encoded += tables.byteToUnicode[byte];
    return encoded;
}

std::vector<std::string> Qwen3Tokenizer::preTokenize(const std::string& text) {
    std::vector<std::string> words;
    std::string current;
    for (const std::string& character : unicode::graphemeClusters(text)) {
        if (character == " " || character == "\n" || character == "\t") {
            if (!current.empty()) words.push_back(encodeByteLevelToken(current));
            current = character;
        } else {
            current += character;
        }
    }
    if (!current.empty()) words.push_back(encodeByteLevelToken(current));
    return words;
}

std::vector<std::string> Qwen3Tokenizer::bpe(const std::string& word) const {
    std::vector<std::string> pieces;
    for (char32_t c : unicode::scalars(word)) pieces.push_back(unicode::utf8(std::u32string(1, c)));
    while (pieces.size() > 1) {
        std::optional<int> best;
        std::size_t bestAt = 0;
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
            auto found = rank(pieces[i], pieces[i + 1]);
            if (found && (!best || *found < *best)) {
                best = found;
                bestAt = i;
            }
        }
        if (!best) break;
        const std::string first = pieces[bestAt], second = pieces[bestAt + 1];
        std::vector<std::string> merged;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i + 1 < pieces.size() && pieces[i] == first && pieces[i + 1] == second) {
                merged.push_back(first + second);
                ++i;
            } else {
                merged.push_back(pieces[i]);
            }
        }
        pieces = std::move(merged);
    }
    return pieces;
}

std::vector<int> Qwen3Tokenizer::encode(const std::string& text) const {
    std::vector<int> ids;
    if (bpeMerges_.empty()) {
        for (const std::string& character : unicode::graphemeClusters(text)) {
            if (auto id = getTokenId(character)) ids.push_back(*id);
        }
        return ids;
    }
    for (const std::string& word : preTokenize(text)) {
        for (const std::string& piece : bpe(word)) {
            if (auto id = getTokenId(piece)) ids.push_back(*id);
        }
    }
    return ids;
}

std::string Qwen3Tokenizer::decode(const std::vector<int>& tokens) const {
    const auto& tables = ByteLevelTables::shared();
    std::string bytes;
    for (int id : tokens) {
        auto token = getToken(id);
        if (!token || isSpecialMarker(*token)) continue;
        if (isTag(*token)) {
            bytes += *token;
            continue;
        }
        for (char32_t c : unicode::scalars(*token)) {
            auto byte = tables.unicodeToByte.find(c);
            if (byte != tables.unicodeToByte.end()) {
                bytes += static_cast<char>(byte->second);
            } else {
                unicode::appendUTF8(bytes, c);
            }
        }
    }
    if (!unicode::isValidUTF8(bytes)) bytes = unicode::repairedUTF8(bytes);
    return unicode::trimmingWhitespace(bytes);
}

std::optional<int> Qwen3Tokenizer::getTokenId(const std::string& token) const {
    auto found = tokenToId_.find(token);
    if (found == tokenToId_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> Qwen3Tokenizer::getToken(int id) const {
    auto found = idToToken_.find(id);
    if (found == idToToken_.end()) return std::nullopt;
    return found->second;
}

void Qwen3Tokenizer::debugTokenMappings() const {
    static const char* const kTokens[] = {"<|im_start|>", "<|im_end|>", "<|audio_start|>", "<|audio_end|>",
                                          "<|audio_pad|>", "<asr_text>", "<|endoftext|>", "system", "user",
                                          "assistant", "language", "English", "\u0120system", "\u0120user",
                                          "\u0120assistant", "\u0120language", "\u0120English", "\n", "\u010A"};
    std::cout << "Token ID mappings:\n";
    for (const char* token : kTokens) {
        auto id = getTokenId(token);
        std::cout << "  '" << token << "' -> " << (id ? std::to_string(*id) : std::string("NOT FOUND")) << "\n";
    }
}

}  // namespace audiocommon
