#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HollowfenCore/Tokenizers/AutoTokenizerWrapper.hpp"
#include "HollowfenCore/External/Tokenizers/LlamaPreTrainedTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerFiles.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/HollowfenCore/External/Tokenizers/TokenizerAssets.hpp"

namespace hollowfen::tokenizers {
namespace {

using testing::assetPath;
using testing::kMixedText;

nlohmann::json readJSON(const std::filesystem::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> byteTokens(const std::string& text) {
    std::vector<std::string> out;
    for (unsigned char byte : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "<0x%02X>", byte);
        out.emplace_back(buffer);
    }
    return out;
}

class Qwen3Tokenizer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = assetPath(testing::kQwen3Folder);
        ASSERT_TRUE(std::filesystem::exists(folder / "tokenizer.json")) << "run scripts/fetch-assets.sh first";
        tokenizer = std::make_unique<TokenizerWrapper>(AutoTokenizerWrapper::fromPretrained(TokenizerFiles::read(folder), true));
        vocab = readJSON(folder / "tokenizer.json")["model"]["vocab"];
    }
    static void TearDownTestSuite() { tokenizer.reset(); }

    static inline std::filesystem::path folder;
    static inline std::unique_ptr<TokenizerWrapper> tokenizer;
    static inline nlohmann::json vocab;
};

TEST_F(Qwen3Tokenizer, MixedTextRoundTrips) {
    std::vector<int> ids = tokenizer->encode(kMixedText);
    EXPECT_GT(ids.size(), 40u);
    EXPECT_EQ(tokenizer->decode(ids), kMixedText);
}

TEST_F(Qwen3Tokenizer, KnownWordsGetTheirVocabularyIds) {
    EXPECT_EQ(tokenizer->encode("Hello world"), (std::vector<int>{vocab["Hello"].get<int>(), vocab["\u0120world"].get<int>()}));
    EXPECT_EQ(tokenizer->tokenize(" transcript"), (std::vector<std::string>{"\u0120transcript"}));
    EXPECT_EQ(tokenizer->convertTokenToId("\u0120the"), vocab["\u0120the"].get<int>());
}

TEST_F(Qwen3Tokenizer, AddedTokensHaveTheirIds) {
    nlohmann::json added = readJSON(folder / "tokenizer.json")["added_tokens"];
    ASSERT_EQ(added.size(), 26u);
    for (const auto& entry : added) {
        int id = entry["id"].get<int>();
        std::string content = entry["content"].get<std::string>();
        EXPECT_EQ(tokenizer->convertTokenToId(content), id) << content;
        EXPECT_EQ(tokenizer->convertIdToToken(id), content);
    }
    EXPECT_EQ(added.front()["id"], 151643);
    EXPECT_EQ(added.back()["id"], 151668);
    EXPECT_EQ(tokenizer->eosToken(), "<|im_end|>");
    EXPECT_EQ(tokenizer->eosTokenId(), 151645);
    EXPECT_FALSE(tokenizer->unknownTokenId().has_value());
}

TEST_F(Qwen3Tokenizer, SpecialTokensInTextEncodeAsOneIdAndCanBeSkipped) {
    std::string text = "<|im_start|>user\nHi there<|im_end|><tool_call>";
    std::vector<int> ids = tokenizer->encode(text);
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ(ids.front(), 151644);
    EXPECT_EQ(ids.back(), 151657);
    EXPECT_EQ(ids[ids.size() - 2], 151645);
    EXPECT_EQ(tokenizer->decode(ids), text);
    // `<tool_call>` is an added token that is not special, so it stays.
    EXPECT_EQ(tokenizer->decode(ids, true), "user\nHi there<tool_call>");
}

TEST_F(Qwen3Tokenizer, AbsentTokenHasNoId) {
    EXPECT_FALSE(tokenizer->convertTokenToId("not a single token").has_value());
    EXPECT_FALSE(tokenizer->convertIdToToken(999'999).has_value());
    EXPECT_EQ(tokenizer->decode({999'999, vocab["Hello"].get<int>()}), "Hello");
}

class Llama2Tokenizer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = assetPath(testing::kLlama2Folder);
        ASSERT_TRUE(std::filesystem::exists(folder / "tokenizer.json")) << "run scripts/fetch-assets.sh first";
        files = std::make_unique<TokenizerFiles>(TokenizerFiles::read(folder));
        tokenizer = std::make_unique<TokenizerWrapper>(AutoTokenizerWrapper::fromPretrained(*files, true));
    }
    static void TearDownTestSuite() {
        tokenizer.reset();
        files.reset();
    }

    static inline std::filesystem::path folder;
    static inline std::unique_ptr<TokenizerFiles> files;
    static inline std::unique_ptr<TokenizerWrapper> tokenizer;
};

TEST_F(Llama2Tokenizer, RepositoryFilesGetTheLlamaClassAndAFolderThePlainPipeline) {
    EXPECT_NE(dynamic_cast<const LlamaPreTrainedTokenizer*>(&tokenizer->impl()), nullptr);
    TokenizerWrapper plain = AutoTokenizerWrapper::fromModelFolder(folder, true);
    EXPECT_EQ(dynamic_cast<const LlamaPreTrainedTokenizer*>(&plain.impl()), nullptr);
}

TEST_F(Llama2Tokenizer, EncodesWithTheBeginTokenAndRoundTrips) {
    EXPECT_EQ(tokenizer->tokenize("Hello world"), (std::vector<std::string>{"\u2581Hello", "\u2581world"}));
    nlohmann::json vocab = readJSON(folder / "tokenizer.json")["model"]["vocab"];
    EXPECT_EQ(tokenizer->encode("Hello world"),
              (std::vector<int>{1, vocab["\u2581Hello"].get<int>(), vocab["\u2581world"].get<int>()}));
    std::vector<int> ids = tokenizer->encode(kMixedText);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(tokenizer->decode(ids, true), kMixedText);
    EXPECT_EQ(tokenizer->decode(tokenizer->encode(kMixedText, false)), kMixedText);
    EXPECT_EQ(tokenizer->unknownTokenId(), 0);
    EXPECT_EQ(tokenizer->bosTokenId(), 1);
    EXPECT_EQ(tokenizer->eosTokenId(), 2);
}

TEST_F(Llama2Tokenizer, CharactersOutsideTheVocabularyFallBackToBytes) {
    std::string parrot = "\U0001F99C";
    ASSERT_FALSE(tokenizer->convertTokenToId(parrot).has_value());
    std::vector<std::string> expected{"\u2581"};
    for (const std::string& byte : byteTokens(parrot)) expected.push_back(byte);
    EXPECT_EQ(tokenizer->tokenize(parrot), expected);
    EXPECT_EQ(tokenizer->decode(tokenizer->encode(parrot), true), parrot);
}

TEST_F(Llama2Tokenizer, NonLegacyModePutsTheWordStartBeforeTheFirstWord) {
    nlohmann::json config = *files->tokenizerConfig;
    config["legacy"] = false;
    LlamaPreTrainedTokenizer nonLegacy(config, files->tokenizerData, true);
    EXPECT_EQ(nonLegacy.tokenize("Hello"), (std::vector<std::string>{"\u2581Hello"}));
    EXPECT_EQ(nonLegacy.tokenize("<s>Hello"), (std::vector<std::string>{"<s>", "Hello"}));
    EXPECT_EQ(nonLegacy.tokenize("a\u2581b"), nonLegacy.tokenize("a b"));
}

class GPT2Tokenizer : public ::testing::Test {
protected:
    // encoder.json and vocab.bpe as the model of a byte-level tokenizer.json.
    static void SetUpTestSuite() {
        auto source = assetPath(testing::kGPT2Folder);
        ASSERT_TRUE(std::filesystem::exists(source / "vocab.bpe")) << "run scripts/fetch-assets.sh first";
        encoder = readJSON(source / "encoder.json");
        nlohmann::json merges = nlohmann::json::array();
        std::istringstream lines(readText(source / "vocab.bpe"));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && !line.starts_with("#version")) merges.push_back(line);
        }
        nlohmann::json data = {
            {"added_tokens", {{{"id", 50256}, {"content", "<|endoftext|>"}, {"special", true}}}},
            {"pre_tokenizer", {{"type", "ByteLevel"}, {"add_prefix_space", false}}},
            {"decoder", {{"type", "ByteLevel"}}},
            {"model", {{"type", "BPE"}, {"vocab", encoder}, {"merges", merges}}},
        };
        folder = std::make_unique<testsupport::TempDir>();
        testsupport::writeFile(*folder / "tokenizer.json", data.dump());
        testsupport::writeFile(*folder / "tokenizer_config.json",
                               R"({"tokenizer_class": "GPT2TokenizerFast", "eos_token": "<|endoftext|>", "clean_up_tokenization_spaces": false})");
        tokenizer = std::make_unique<TokenizerWrapper>(AutoTokenizerWrapper::fromModelFolder(folder->path(), true));
    }
    static void TearDownTestSuite() {
        tokenizer.reset();
        folder.reset();
    }

    static inline nlohmann::json encoder;
    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::unique_ptr<TokenizerWrapper> tokenizer;
};

TEST_F(GPT2Tokenizer, MixedTextRoundTrips) {
    EXPECT_EQ(tokenizer->decode(tokenizer->encode(kMixedText)), kMixedText);
}

TEST_F(GPT2Tokenizer, KnownWordsAndTheEndToken) {
    EXPECT_EQ(tokenizer->encode("Hello world"),
              (std::vector<int>{encoder["Hello"].get<int>(), encoder["\u0120world"].get<int>()}));
    EXPECT_EQ(tokenizer->encode(" the"), (std::vector<int>{encoder["\u0120the"].get<int>()}));
    EXPECT_EQ(tokenizer->eosTokenId(), 50256);
    EXPECT_EQ(tokenizer->encode("a<|endoftext|>"), (std::vector<int>{encoder["a"].get<int>(), 50256}));
    EXPECT_EQ(tokenizer->decode({encoder["Hello"].get<int>(), 50256}), "Hello<|endoftext|>");
    EXPECT_EQ(tokenizer->decode({encoder["Hello"].get<int>(), 50256}, true), "Hello");
}

}  // namespace
}  // namespace hollowfen::tokenizers
