#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HollowfenCore/External/Tokenizers/TokenizerFiles.hpp"
#include "HollowfenCore/External/Tokenizers/BPETokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/BertTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/LlamaPreTrainedTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/PreTrainedTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerEncodingError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerModel.hpp"
#include "HollowfenCore/External/Tokenizers/UnigramTokenizer.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace hollowfen::tokenizers {
namespace {

using nlohmann::json;
using Texts = std::vector<std::string>;

json bpeData(const json& merges, const json& vocab) { return {{"model", {{"merges", merges}, {"vocab", vocab}}}}; }

BPETokenizer bpe(const json& merges, const json& vocab = {{"a", 0}}, const json& config = json::object()) {
    json data = bpeData(merges, vocab);
    return BPETokenizer(Config(config), Config(data), {});
}

TEST(BPETokenizer, MergesByRank) {
    EXPECT_EQ(bpe(json::array({"h e", "l l", "he ll", "hell o"})).bpe("hello"), "hello");
    EXPECT_EQ(bpe(json::array({"h e", "l l"})).bpe("hello"), "he ll o");
    EXPECT_EQ(bpe(json::array({json::array({"h", "e"}), json::array({"l", "l"}), json::array({"he", "ll"}), json::array({"hell", "o"})})).bpe("hello"), "hello");
    EXPECT_EQ(bpe(json::array({"a a"})).bpe("aaa"), "aa a");
    EXPECT_EQ(bpe(json::array({"a a"})).bpe("aaaa"), "aa aa");
    // A pair made by a merge waits for the pass to finish, even when it ranks lower.
    EXPECT_EQ(bpe(json::array({"aa a", "a a"})).bpe("aaaa"), "aa aa");
    EXPECT_EQ(bpe(json::array({"a a"})).bpe("a"), "a");
    EXPECT_EQ(bpe(json::array({"a a"})).bpe(""), "");
    EXPECT_TRUE(bpe(json::array({"a a"})).tokenize("").empty());
    EXPECT_EQ(bpe(json::array({"e\u0301 x"})).bpe("e\u0301x"), "e\u0301x");
}

TEST(BPETokenizer, MergeStringsWithTwoSpacesKeepTheEmptyPart) {
    auto merges = BPETokenizer::mergesFromConfig(Config(json::array({"a  b", json::array({"c", 1, "d"}), 7})));
    ASSERT_EQ(merges.size(), 2u);
    EXPECT_EQ(merges[0], (Texts{"a", "", "b"}));
    EXPECT_EQ(merges[1], (Texts{"c", "d"}));
}

TEST(BPETokenizer, SymbolsOutsideTheVocabularyBecomeBytes) {
    json vocab = {{"<unk>", 0}, {"x", 1}, {"\u00e9", 0}};
    EXPECT_EQ(bpe(json::array(), {{"x", 1}}).tokenize("\u00e9"), (Texts{"<0xC3>", "<0xA9>"}));
    // In the vocabulary, but with the unknown token's id: still bytes.
    EXPECT_EQ(bpe(json::array(), vocab, {{"unk_token", "<unk>"}}).tokenize("\u00e9"), (Texts{"<0xC3>", "<0xA9>"}));
    EXPECT_EQ(BPETokenizer::hexaEncode("\u00e9 a"), (Texts{"<0xC3>", "<0xA9>", "<0x20>", "<0x61>"}));
}

TEST(BPETokenizer, IdsAndTheUnknownToken) {
    json vocab = {{"<unk>", 0}, {"a", 1}, {"b", 2}};
    json data = bpeData(json::array(), vocab);
    BPETokenizer model(Config(json{{"unk_token", {{"content", "<unk>"}}}}), Config(data), {{"b", 9}, {"<new>", 10}});
    EXPECT_EQ(model.convertTokenToId("b"), 9);
    EXPECT_EQ(model.convertTokenToId("<new>"), 10);
    EXPECT_FALSE(model.convertTokenToId("zzz").has_value());
    EXPECT_EQ(model.unknownTokenId(), 0);
    EXPECT_EQ(model.convertIdToToken(1), "a");
    EXPECT_FALSE(model.convertIdToToken(77).has_value());
    BPETokenizer withoutUnknown(Config(json::object()), Config(data), {});
    EXPECT_FALSE(withoutUnknown.unknownTokenId().has_value());
}

TEST(BPETokenizer, MalformedDataIsRefused) {
    json noMerges = {{"model", {{"vocab", {{"a", 0}}}}}};
    EXPECT_THROW(BPETokenizer(Config(json::object()), Config(noMerges), {}), TokenizerDataError);
    json noVocab = {{"model", {{"merges", json::array()}, {"vocab", json::array()}}}};
    EXPECT_THROW(BPETokenizer(Config(json::object()), Config(noVocab), {}), TokenizerError);
    EXPECT_THROW(bpe(json::array(), {{"a", -4}}), TokenizerError);
    EXPECT_THROW(bpe(json::array(), {{"a", 1LL << 40}}), TokenizerError);
}

TEST(TokenEntries, UnknownTokenAndAddedTokenAsString) {
    EXPECT_EQ(TokenizerModel::unknownToken(Config(json{{"unk_token", {{"content", "<unk>"}}}})), "<unk>");
    EXPECT_EQ(TokenizerModel::unknownToken(Config(json{{"unk_token", "<unk>"}})), "<unk>");
    EXPECT_FALSE(TokenizerModel::unknownToken(Config(json{{"unk_token", 3}})).has_value());
    EXPECT_FALSE(TokenizerModel::unknownToken(Config(json{{"unk_token", {{"id", 3}}}})).has_value());
    EXPECT_FALSE(addedTokenAsString(Config()).has_value());
    EXPECT_FALSE(addedTokenAsString(Config(json(5))).has_value());
    EXPECT_EQ(withoutFast("LlamaTokenizerFast"), "LlamaTokenizer");
}

json bertData() {
    return {{"model", {{"vocab", {{"[UNK]", 0}, {"un", 1}, {"##aff", 2}, {"##able", 3}, {"hello", 4}, {",", 5}, {"world", 6},
                                  {"!", 7}, {"H\u00e9llo", 8}, {"World", 9}, {"[CLS]", 10}}}}}};
}

TEST(BertTokenizer, WordPiecesAndTheBasicSteps) {
    json data = bertData();
    BertTokenizer lower(Config(json{{"eos_token", {{"content", "[SEP]"}}}}), Config(data), {});
    EXPECT_EQ(lower.tokenize("unaffable"), (Texts{"un", "##aff", "##able"}));
    EXPECT_EQ(lower.tokenize("zzz"), (Texts{"[UNK]"}));
    EXPECT_EQ(lower.tokenize("H\u00e9llo, World!"), (Texts{"hello", ",", "world", "!"}));
    EXPECT_EQ(lower.tokenize("[CLS]"), (Texts{"[CLS]"}));
    EXPECT_EQ(lower.tokenize("[cls]"), (Texts{"[UNK]", "[UNK]", "[UNK]"}));
    EXPECT_FALSE(lower.eosToken().has_value());
    EXPECT_FALSE(lower.convertTokenToId("nope").has_value());
    EXPECT_EQ(lower.unknownTokenId(), 0);
    // Canonically equivalent texts find the same entry.
    EXPECT_EQ(lower.convertTokenToId("He\u0301llo"), 8);

    BertTokenizer cased(Config(json{{"do_lower_case", false}}), Config(data), {});
    EXPECT_EQ(cased.tokenize("H\u00e9llo, World!"), (Texts{"H\u00e9llo", ",", "World", "!"}));
}

TEST(BertTokenizer, LengthLimitChineseCharactersAndSeparators) {
    json data = {{"model", {{"vocab", {{"[UNK]", 0}, {"a", 1}, {"##a", 2}, {"\u4e2d", 3}, {"\u6587", 4}, {"ab", 5}, {"b", 6}}}}}};
    BertTokenizer model(Config(json::object()), Config(data), {});
    EXPECT_EQ(model.tokenize(std::string(100, 'a')).size(), 100u);
    EXPECT_EQ(model.tokenize(std::string(101, 'a')), (Texts{"[UNK]"}));
    EXPECT_EQ(model.tokenize("\u4e2d\u6587ab"), (Texts{"\u4e2d", "\u6587", "ab"}));
    BertTokenizer noChinese(Config(json{{"handle_chinese_chars", false}}), Config(data), {});
    EXPECT_EQ(noChinese.tokenize("\u4e2d\u6587ab"), (Texts{"[UNK]"}));
    EXPECT_EQ(model.tokenize("a\tb"), (Texts{"a", "b"}));
    // A line feed does not separate words.
    EXPECT_EQ(model.tokenize("a\nb"), (Texts{"[UNK]"}));
}

json pieces(const std::vector<std::pair<std::string, double>>& entries) {
    json out = json::array();
    for (const auto& [text, score] : entries) out.push_back(json::array({text, score}));
    return out;
}

json unigramData(const json& vocab) { return {{"model", {{"vocab", vocab}, {"unkId", 0}}}}; }

TEST(UnigramTokenizer, BestScoringSplit) {
    json data = unigramData(pieces({{"<unk>", 0}, {"a", -1}, {"b", -1}, {"ab", -1.5}}));
    UnigramTokenizer model(Config(json::object()), Config(data), {});
    EXPECT_EQ(model.tokenize("abc"), (Texts{"ab", "c"}));
    EXPECT_FALSE(model.convertTokenToId("c").has_value());
    EXPECT_EQ(model.unknownTokenId(), 0);
    EXPECT_TRUE(model.tokenize("").empty());
    EXPECT_EQ(model.tokenize("xyz"), (Texts{"x", "y", "z"}));
    EXPECT_EQ(model.tokenize("e\u0301"), (Texts{"e\u0301"}));

    json tie = unigramData(pieces({{"<unk>", 0}, {"a", -1}, {"b", -1}, {"ab", -2}}));
    EXPECT_EQ(UnigramTokenizer(Config(json::object()), Config(tie), {}).tokenize("ab"), (Texts{"ab"}));
}

TEST(UnigramTokenizer, MalformedVocabulariesAreRefused) {
    for (const json& vocab : {json::array({json::array({"x"})}), json::array({json::array({"x", "score"})}), pieces({{"a", -1}, {"a", -2}})}) {
        json data = unigramData(vocab);
        EXPECT_THROW(UnigramTokenizer(Config(json::object()), Config(data), {}), TokenizerError) << vocab.dump();
    }
    json outOfRange = {{"model", {{"vocab", pieces({{"a", -1}})}, {"unkId", 5}}}};
    EXPECT_THROW(UnigramTokenizer(Config(json::object()), Config(outOfRange), {}), TokenizerError);
}

json pipelineData() {
    return {
        {"added_tokens",
         {{{"id", 10}, {"content", "<x>"}, {"special", true}},
          {{"id", 11}, {"content", "<x>1"}},
          {{"id", 12}, {"content", "<mask>"}, {"lstrip", true}, {"special", "t"}}}},
        {"post_processor",
         {{"type", "TemplateProcessing"},
          {"single", {{{"SpecialToken", {{"id", "<s>"}}}}, {{"Sequence", {{"id", "A"}}}}, {{"SpecialToken", {{"id", "</s>"}}}}}},
          {"pair", json::array()}}},
        {"model",
         {{"merges", json::array()},
          {"vocab", {{"<unk>", 0}, {"<s>", 1}, {"</s>", 2}, {"a", 3}, {"b", 4}, {" ", 5}, {",", 6}, {"!", 7}, {"H", 8}}}}},
    };
}

TEST(PreTrainedTokenizer, AddedTokensCutTheTextLongestFirst) {
    PreTrainedTokenizer tokenizer({{"tokenizer_class", "GPT2Tokenizer"}, {"unk_token", "<unk>"}}, pipelineData(), true);
    EXPECT_EQ(tokenizer.tokenize("a<x>1b"), (Texts{"a", "<x>1", "b"}));
    // The space before "<mask>" is swallowed; the one in " b" goes where BPE
    // puts every space inside a symbol, since it joins and splits at spaces.
    EXPECT_EQ(tokenizer.tokenize("a <mask> b"), (Texts{"a", "<mask>", "b"}));
    EXPECT_EQ(tokenizer.encode("ab"), (std::vector<int>{1, 3, 4, 2}));
    EXPECT_EQ(tokenizer.encode("ab", false), (std::vector<int>{3, 4}));
    EXPECT_EQ(tokenizer.encode("z", false), (std::vector<int>{0}));
    EXPECT_EQ(tokenizer.decode({3, 10, 11, 12}), "a<x><x>1<mask>");
    EXPECT_EQ(tokenizer.decode({3, 10, 11, 12}, true), "a<x>1");
}

TEST(PreTrainedTokenizer, CleanUpOfSpacesFollowsTheConfiguration) {
    PreTrainedTokenizer on({{"tokenizer_class", "GPT2Tokenizer"}}, pipelineData(), true);
    EXPECT_EQ(on.cleanUp("Hello , world !"), "Hello, world!");
    EXPECT_EQ(on.cleanUp("do n't"), "don't");
    PreTrainedTokenizer off({{"tokenizer_class", "GPT2Tokenizer"}, {"clean_up_tokenization_spaces", false}}, pipelineData(), true);
    EXPECT_EQ(off.decode({8, 5, 6}), "H ,");
    EXPECT_EQ(on.decode({8, 5, 6}), "H,");
}

TEST(PreTrainedTokenizer, UnknownTokensFuseWithinOneSection) {
    json config = {{"tokenizer_class", "GPT2Tokenizer"}, {"unk_token", "<unk>"}, {"fuse_unk", true}};
    PreTrainedTokenizer tokenizer(config, pipelineData(), true);
    EXPECT_EQ(tokenizer.encode("zzz", false), (std::vector<int>{0}));
    EXPECT_EQ(tokenizer.encode("zz<x>zz", false), (std::vector<int>{0, 10, 0}));
}

TEST(PreTrainedTokenizer, TokensWithoutAnIdAndNoUnknownTokenAreAnError) {
    PreTrainedTokenizer tokenizer({{"tokenizer_class", "GPT2Tokenizer"}}, pipelineData(), true);
    EXPECT_THROW(tokenizer.encode("z"), TokenizerEncodingError);
}

TEST(PreTrainedTokenizer, ModelKindsByClassName) {
    json bert = bertData();
    json unigram = unigramData(pieces({{"<unk>", 0}, {"a", -1}}));
    EXPECT_NE(dynamic_cast<const BPETokenizer*>(&PreTrainedTokenizer({{"tokenizer_class", "GPT2TokenizerFast"}}, pipelineData(), true).model()), nullptr);
    EXPECT_NE(dynamic_cast<const BPETokenizer*>(&PreTrainedTokenizer({{"tokenizer_class", "WhisperTokenizerFast"}}, pipelineData(), true).model()), nullptr);
    EXPECT_NE(dynamic_cast<const T5Tokenizer*>(&PreTrainedTokenizer({{"tokenizer_class", "T5Tokenizer"}}, unigram, true).model()), nullptr);
    EXPECT_NE(dynamic_cast<const UnigramTokenizer*>(&PreTrainedTokenizer({{"tokenizer_class", "XLMRobertaTokenizerFast"}}, unigram, true).model()), nullptr);
    for (const char* name : {"BertTokenizer", "DistilbertTokenizer", "DistilBertTokenizer"}) {
        EXPECT_NE(dynamic_cast<const BertTokenizer*>(&PreTrainedTokenizer({{"tokenizer_class", name}}, bert, true).model()), nullptr);
    }
    try {
        PreTrainedTokenizer({{"tokenizer_class", "distilbertTokenizer"}}, bert, true);
        FAIL();
    } catch (const TokenizerError& error) {
        EXPECT_EQ(error.kind(), TokenizerError::Kind::unsupportedTokenizer);
    }
    try {
        PreTrainedTokenizer(json::object(), pipelineData(), false);
        FAIL();
    } catch (const TokenizerError& error) {
        EXPECT_STREQ(error.what(), "The tokenizer class is not specified in the configuration.");
    }
}

TEST(PreTrainedTokenizer, APathologicalPatternFailsAtItsTimeLimit) {
    json data = pipelineData();
    data["pre_tokenizer"] = {{"type", "Split"}, {"pattern", {{"Regex", "(a+)+$"}}}};
    PreTrainedTokenizer tokenizer({{"tokenizer_class", "GPT2Tokenizer"}, {"unk_token", "<unk>"}}, data, true);
    EXPECT_THROW(tokenizer.encode(std::string(64, 'a') + "!"), TokenizerEncodingError);
}

class TokenizerFolder : public ::testing::Test {
protected:
    void write(const std::string& name, const json& content) { testsupport::writeFile(folder / name, content.dump()); }
    testsupport::TempDir folder;
};

TEST_F(TokenizerFolder, MalformedFilesAreRefused) {
    testsupport::writeFile(folder / "tokenizer_config.json", "{\"tokenizer_class\": ");
    write("tokenizer.json", pipelineData());
    EXPECT_THROW(TokenizerFiles::read(folder.path()), TokenizerDataError);
    testsupport::writeFile(folder / "tokenizer_config.json", std::string(100, '[') + std::string(100, ']'));
    EXPECT_THROW(TokenizerFiles::read(folder.path()), TokenizerDataError);
    testsupport::writeFile(folder / "tokenizer_config.json", "[]");
    EXPECT_THROW(TokenizerFiles::read(folder.path()), TokenizerDataError);
}

TEST(LlamaPreTrainedTokenizer, GeneratedTemplateFromTheBeginAndEndSettings) {
    json data = pipelineData();
    data.erase("post_processor");
    json config = {{"tokenizer_class", "LlamaTokenizer"}, {"add_bos_token", true}, {"bos_token", {{"content", "<s>"}}}};
    EXPECT_EQ(LlamaPreTrainedTokenizer(config, data, true).encode("a"), (std::vector<int>{1, 3}));
    json neither = {{"tokenizer_class", "LlamaTokenizer"}};
    EXPECT_EQ(LlamaPreTrainedTokenizer(neither, data, true).encode("a"), (std::vector<int>{3}));
    // A template in the data wins; the settings are not read.
    json withTemplate = {{"tokenizer_class", "LlamaTokenizer"}, {"add_eos_token", true}};
    EXPECT_EQ(LlamaPreTrainedTokenizer(withTemplate, pipelineData(), true).encode("a"), (std::vector<int>{1, 3, 2}));
    try {
        LlamaPreTrainedTokenizer(withTemplate, data, true);
        FAIL();
    } catch (const TokenizerError& error) {
        EXPECT_STREQ(error.what(), "Tokenizer configuration mismatch: add_eos_token is True but eos_token is nil");
    }
}

}  // namespace
}  // namespace hollowfen::tokenizers
