#include "HollowfenCore/External/Tokenizers/Decoder.hpp"

#include <optional>

#include "HollowfenCore/External/Tokenizers/ByteTables.hpp"
#include "HollowfenCore/External/Tokenizers/StringReplacePattern.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/UTF8.hpp"

namespace hollowfen::tokenizers {
namespace {

using DecoderPointer = std::shared_ptr<const Decoder>;
using Tokens = std::vector<std::string>;

class DecoderSequence : public Decoder {
public:
    explicit DecoderSequence(std::vector<DecoderPointer> decoders) : decoders_(std::move(decoders)) {}
    Tokens decode(Tokens tokens) const override {
        for (const auto& decoder : decoders_) tokens = decoder->decode(std::move(tokens));
        return tokens;
    }

private:
    std::vector<DecoderPointer> decoders_;
};

class WordPieceDecoder : public Decoder {
public:
    WordPieceDecoder(std::string prefix, bool cleanup)
        : prefix_(std::move(prefix)), cleanup_(cleanup), re_(R"(\s(\.|\?|\!|\,|'\s|n't|'m|'s|'ve|'re))") {}

    Tokens decode(Tokens tokens) const override {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            std::string& token = tokens[i];
            if (i > 0) {
                if (token.starts_with(prefix_)) token.erase(0, prefix_.size());
                else token.insert(token.begin(), ' ');
            }
            if (cleanup_) token = cleanedUp(token);
        }
        return tokens;
    }

private:
    std::string cleanedUp(const std::string& text) const {
        std::string out = re_.replaceAll(text, "$1");
        constexpr std::string_view doNot = " do not";
        for (std::size_t at = out.find(doNot); at != std::string::npos; at = out.find(doNot, at + 6)) {
            out.replace(at, doNot.size(), " don't");
        }
        return out;
    }

    std::string prefix_;
    bool cleanup_;
    platform::unicode::Regex re_;
};

// Runs of ordinary tokens go back through the byte table; added tokens stay as they are.
class ByteLevelDecoder : public Decoder {
public:
    explicit ByteLevelDecoder(std::unordered_set<std::string> addedTokens) : addedTokens_(std::move(addedTokens)) {}

    Tokens decode(Tokens tokens) const override {
        Tokens out;
        std::string run;
        bool inRun = false;
        for (std::string& token : tokens) {
            if (addedTokens_.contains(token)) {
                if (inRun) out.push_back(converted(run));
                run.clear();
                inRun = false;
                out.push_back(std::move(token));
                continue;
            }
            run += token;
            inRun = true;
        }
        if (inRun) out.push_back(converted(run));
        return out;
    }

private:
    // A character outside the byte table passes through as its own UTF-8.
    static std::string converted(const std::string& run) {
        std::string bytes;
        bytes.reserve(run.size());
        for (char32_t c : platform::unicode::scalars(run)) {
            if (auto byte = byteDecoder(c)) bytes += static_cast<char>(*byte);
            else platform::unicode::appendUTF8(bytes, c);
        }
        return platform::unicode::repairedUTF8(bytes);
    }

    std::unordered_set<std::string> addedTokens_;
};

class ReplaceDecoder : public Decoder {
public:
    explicit ReplaceDecoder(std::optional<StringReplacePattern> pattern) : pattern_(std::move(pattern)) {}
    Tokens decode(Tokens tokens) const override {
        if (!pattern_) return tokens;
        for (std::string& token : tokens) token = pattern_->apply(token);
        return tokens;
    }

private:
    std::optional<StringReplacePattern> pattern_;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<char> fallbackByte(const std::string& token) {
    if (token.size() != 6 || !token.starts_with("<0x") || token.back() != '>') return std::nullopt;
    int high = hexValue(token[3]);
    int low = hexValue(token[4]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

class ByteFallbackDecoder : public Decoder {
public:
    Tokens decode(Tokens tokens) const override {
        Tokens out;
        std::string bytes;
        for (std::string& token : tokens) {
            if (auto byte = fallbackByte(token)) {
                bytes += *byte;
                continue;
            }
            if (!bytes.empty()) out.push_back(platform::unicode::repairedUTF8(bytes));
            bytes.clear();
            out.push_back(std::move(token));
        }
        if (!bytes.empty()) out.push_back(platform::unicode::repairedUTF8(bytes));
        return out;
    }
};

class FuseDecoder : public Decoder {
public:
    Tokens decode(Tokens tokens) const override {
        std::string joined;
        for (const std::string& token : tokens) joined += token;
        return {joined};
    }
};

// Deliberately strips spaces only, whatever `content` names.
class StripDecoder : public Decoder {
public:
    StripDecoder(std::string content, std::int64_t start, std::int64_t stop)
        : content_(std::move(content)), start_(start), stop_(stop) {}

    Tokens decode(Tokens tokens) const override {
        for (std::string& token : tokens) {
            std::size_t first = 0;
            while (static_cast<std::int64_t>(first) < start_ && first < token.size() && token[first] == ' ') ++first;
            token.erase(0, first);
            std::size_t removed = 0;
            while (static_cast<std::int64_t>(removed) < stop_ && !token.empty() && token.back() == ' ') {
                token.pop_back();
                ++removed;
            }
        }
        return tokens;
    }

private:
    std::string content_;
    std::int64_t start_;
    std::int64_t stop_;
};

class MetaspaceDecoder : public Decoder {
public:
    MetaspaceDecoder(bool addPrefixSpace, std::string replacement)
        : addPrefixSpace_(addPrefixSpace), replacement_(std::move(replacement)) {}

    Tokens decode(Tokens tokens) const override {
        for (std::string& token : tokens) token = replaced(token);
        if (addPrefixSpace_ && !tokens.empty() && tokens.front().starts_with(' ')) tokens.front().erase(0, 1);
        return tokens;
    }

private:
    std::string replaced(const std::string& text) const {
        if (replacement_.empty()) return text;
        std::string out;
        std::size_t start = 0;
        for (std::size_t at = text.find(replacement_); at != std::string::npos; at = text.find(replacement_, start)) {
            out.append(text, start, at - start);
            out += ' ';
            start = at + replacement_.size();
        }
        out.append(text, start);
        return out;
    }

    bool addPrefixSpace_;
    std::string replacement_;
};

DecoderPointer sequence(const Config& config) {
    Config members = config["decoders"];
    if (!members.isArray()) throw TokenizerDataError("No decoders in Sequence");
    std::vector<DecoderPointer> decoders;
    for (const Config& member : members.elements()) {
        if (auto decoder = DecoderFactory::fromConfig(member)) decoders.push_back(std::move(decoder));
    }
    return std::make_shared<DecoderSequence>(std::move(decoders));
}

DecoderPointer wordPiece(const Config& config) {
    auto prefix = config["prefix"].string();
    if (!prefix) throw TokenizerDataError("Missing `prefix` configuration for WordPieceDecoder.");
    return std::make_shared<WordPieceDecoder>(*prefix, config["cleanup"].boolean(false));
}

DecoderPointer strip(const Config& config) {
    auto content = config["content"].string();
    if (!content) throw TokenizerDataError("Incorrect StripDecoder configuration: can't parse `content`.");
    auto start = config["start"].integer();
    if (!start) throw TokenizerDataError("Incorrect StripDecoder configuration: can't parse `start`.");
    auto stop = config["stop"].integer();
    if (!stop) throw TokenizerDataError("Incorrect StripDecoder configuration: can't parse `stop`.");
    return std::make_shared<StripDecoder>(*content, *start, *stop);
}

}  // namespace

DecoderPointer DecoderFactory::fromConfig(const Config& config, const std::unordered_set<std::string>* addedTokens) {
    auto type = config["type"].string();
    if (!type) return nullptr;
    if (*type == "Sequence") return sequence(config);
    if (*type == "WordPiece") return wordPiece(config);
    if (*type == "ByteLevel") {
        return std::make_shared<ByteLevelDecoder>(addedTokens ? *addedTokens : std::unordered_set<std::string>{});
    }
    if (*type == "Replace") return std::make_shared<ReplaceDecoder>(StringReplacePattern::from(config));
    if (*type == "ByteFallback") return std::make_shared<ByteFallbackDecoder>();
    if (*type == "Fuse") return std::make_shared<FuseDecoder>();
    if (*type == "Strip") return strip(config);
    if (*type == "Metaspace") {
        return std::make_shared<MetaspaceDecoder>(config["addPrefixSpace"].boolean(false),
                                                  config["replacement"].string().value_or("_"));
    }
    throw TokenizerDataError("Unsupported Decoder type: " + *type);
}

}  // namespace hollowfen::tokenizers
