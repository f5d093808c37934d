#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HollowfenCore/External/Tokenizers/Decoder.hpp"
#include "HollowfenCore/External/Tokenizers/Normalizer.hpp"
#include "HollowfenCore/External/Tokenizers/PostProcessor.hpp"
#include "HollowfenCore/External/Tokenizers/PreTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/TextSplitting.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"

namespace hollowfen::tokenizers {
namespace {

using nlohmann::json;
using Texts = std::vector<std::string>;

std::string normalized(const json& config, const std::string& text) {
    return NormalizerFactory::fromConfig(Config(config))->normalize(text);
}

Texts preTokenized(const json& config, const std::string& text, unsigned options = firstSection) {
    return PreTokenizerFactory::fromConfig(Config(config))->preTokenize(text, options);
}

Texts decoded(const json& config, const Texts& tokens) { return DecoderFactory::fromConfig(Config(config))->decode(tokens); }

TEST(Normalizers, Table) {
    struct Case {
        json config;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{"type", "BertNormalizer"}}, "H\u00e9llo\tWorld \u4e2d\u6587", "hello world  \u4e2d  \u6587 "},
        {{{"type", "Bert"}, {"lowercase", false}}, "H\u00e9llo\tWorld \u4e2d\u6587", "H\u00e9llo World  \u4e2d  \u6587 "},
        {{{"type", "Bert"}, {"lowercase", false}, {"strip_accents", true}}, "H\u00e9llo\tWorld", "Hello World"},
        {{{"type", "BertNormalizer"}}, "a\r\nb\u0007", "a b\u0007"},
        {{{"type", "Precompiled"}}, "a\u0007b\u200bc", "ab c"},
        {{{"type", "Precompiled"}}, "\uff76", "\u30ab"},
        {{{"type", "Precompiled"}}, "a\uff5e\uff5e\uff76", "a\uff5e\uff5e\u30ab"},
        {{{"type", "StripAccents"}}, "\u00e9", "\u00e9"},
        {{{"type", "NFD"}}, "\u00e9", "e\u0301"},
        {{{"type", "NFC"}}, "e\u0301", "\u00e9"},
        {{{"type", "NFKC"}}, "\ufb01", "fi"},
        {{{"type", "Strip"}}, "  hi \n", "hi"},
        {{{"type", "Strip"}, {"strip_left", false}}, "  hi \n", "  hi"},
        {{{"type", "Prepend"}, {"prepend", "\u2581"}}, "a", "\u2581a"},
        {{{"type", "Prepend"}, {"prepend", "\u2581"}}, "", "\u2581"},
        {{{"type", "Prepend"}}, "a", "a"},
        {{{"type", "Replace"}, {"pattern", {{"String", "\u2581"}}}, {"content", " "}}, "\u2581a\u2581b", " a b"},
        {{{"type", "Replace"}, {"pattern", {{"Regex", "\\s+"}}}, {"content", " "}}, "a \t\n b", "a b"},
        {{{"type", "Replace"}, {"pattern", {{"Regex", "(a)(b)"}}}, {"content", "$2$1"}}, "xaby", "xbay"},
        {{{"type", "Replace"}, {"pattern", {{"Regex", "a"}}}}, "a", "a"},
        {{{"type", "Lowercase"}}, "\u00c4B", "\u00e4b"},
        {{{"type", "Sequence"}, {"normalizers", {{{"type", "NFD"}}, {{"type", "Lowercase"}}, {{"no", "type"}}}}}, "\u00c4", "a\u0308"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalized(c.config, c.input), c.expected) << c.config.dump();
}

TEST(PreTokenizers, Table) {
    struct Case {
        json config;
        std::string input;
        unsigned options;
        Texts expected;
    };
    const json metaspace = {{"type", "Metaspace"}, {"replacement", "\u2581"}, {"str_rep", "\u2581"}, {"add_prefix_space", true}};
    auto withScheme = [&](const char* scheme) {
        json config = metaspace;
        config["prepend_scheme"] = scheme;
        return config;
    };
    const std::vector<Case> cases = {
        {{{"type", "BertPreTokenizer"}}, "Hello, world!", 0, {"Hello", ",", "world", "!"}},
        {{{"type", "Punctuation"}}, "a,,b c", 0, {"a", ",,", "b c"}},
        {{{"type", "Digits"}, {"individual_digits", true}}, "ab123", 0, {"ab", "1", "2", "3"}},
        {{{"type", "Digits"}}, "ab123", 0, {"ab", "123"}},
        {{{"type", "Whitespace"}}, "  a b ", 0, {"a", "b"}},
        {{{"type", "WhitespaceSplit"}}, "  a b ", 0, {"a", "b"}},
        {{{"type", "ByteLevel"}, {"add_prefix_space", true}}, "Hello world", 0, {"\u0120Hello", "\u0120world"}},
        {{{"type", "ByteLevel"}, {"use_regex", false}}, "Hello world", 0, {"Hello\u0120world"}},
        {{{"type", "ByteLevel"}}, "", 0, {}},
        {withScheme("always"), "Hey friend", 0, {"\u2581Hey", "\u2581friend"}},
        {withScheme("first"), "Hey friend", 0, {"Hey", "\u2581friend"}},
        {withScheme("first"), "Hey friend", firstSection, {"\u2581Hey", "\u2581friend"}},
        {withScheme("never"), "Hey friend", firstSection, {"Hey", "\u2581friend"}},
        {withScheme("always"), "", 0, {"\u2581"}},
        {withScheme("never"), "", 0, {}},
        {{{"type", "Metaspace"}}, "a b", 0, {"a", " b"}},
        {{{"type", "Split"}, {"pattern", {{"String", "-"}}}}, "a-b", 0, {"a", "-", "b"}},
        {{{"type", "Split"}, {"pattern", {{"String", "-"}}}, {"invert", true}}, "a-b", 0, {"a", "b"}},
        {{{"type", "Split"}, {"pattern", {{"Regex", "\\s"}}}, {"invert", true}}, "a b", 0, {"a", " ", "b"}},
        {{{"type", "Sequence"}, {"pretokenizers", {{{"no", "type"}}}}}, "a b", 0, {"a b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(preTokenized(c.config, c.input, c.options), c.expected) << c.config.dump();
}

TEST(TextSplitting, DelimiterBehavioursAndCaptureSplits) {
    EXPECT_EQ(split("\u2581\u2581a", SplitPattern::regex("\u2581"), SplitDelimiterBehavior::mergedWithNext),
              (Texts{"\u2581", "\u2581a"}));
    EXPECT_EQ(split("a,b,", SplitPattern::regex(","), SplitDelimiterBehavior::mergedWithPrevious), (Texts{"a,", "b,"}));
    platform::unicode::Regex added("(<a>)|(<bb>)");
    EXPECT_EQ(splitAtCaptures("x<a>y", added, ""), (Texts{"x", "<a>", "y"}));
    EXPECT_EQ(splitAtCaptures("plain", added, ""), (Texts{"plain"}));
    EXPECT_EQ(splitAtCaptures("", added, ""), (Texts{""}));
    EXPECT_EQ(matchedTexts("ab", SplitPattern::regex("x*")).size(), 3u);
}

TEST(PostProcessors, Table) {
    json cls = {"[CLS]", 101};
    json sep = {"[SEP]", 102};
    json templateConfig = {
        {"type", "TemplateProcessing"},
        {"single", {{{"SpecialToken", {{"id", "[CLS]"}}}}, {{"Sequence", {{"id", "A"}}}}, {{"SpecialToken", {{"id", "[SEP]"}}}}}},
        {"pair",
         {{{"SpecialToken", {{"id", "[CLS]"}}}}, {{"Sequence", {{"id", "A"}}}}, {{"SpecialToken", {{"id", "[SEP]"}}}},
          {{"Sequence", {{"id", "B"}}}}, {{"SpecialToken", {{"id", "[SEP]"}}}}, {{"Sequence", {{"id", "C"}}}}}},
    };
    auto run = [](const json& config, Texts tokens, std::optional<Texts> pair, bool special) {
        return PostProcessorFactory::fromConfig(Config(config))->postProcess(std::move(tokens), pair, special);
    };
    EXPECT_EQ(run(templateConfig, {"a", "b"}, std::nullopt, true), (Texts{"[CLS]", "a", "b", "[SEP]"}));
    EXPECT_EQ(run(templateConfig, {"a", "b"}, std::nullopt, false), (Texts{"a", "b"}));
    EXPECT_EQ(run(templateConfig, {"a"}, Texts{"c"}, true), (Texts{"[CLS]", "a", "[SEP]", "c", "[SEP]"}));

    json bert = {{"type", "BertProcessing"}, {"cls", cls}, {"sep", sep}};
    EXPECT_EQ(run(bert, {"a"}, Texts{}, true), (Texts{"[CLS]", "a", "[SEP]"}));
    EXPECT_EQ(run(bert, {"a"}, Texts{"b"}, false), (Texts{"a", "b"}));

    json roberta = {{"type", "RobertaProcessing"}, {"cls", {"<s>", 0}}, {"sep", {"</s>", 2}}};
    EXPECT_EQ(run(roberta, {"x"}, Texts{"y"}, false), (Texts{"<s>", "x", "</s>", "</s>", "y", "</s>"}));
    EXPECT_EQ(run(roberta, {"  x  "}, std::nullopt, true)[1], " x ");
    json noPrefix = roberta;
    noPrefix["add_prefix_space"] = false;
    EXPECT_EQ(run(noPrefix, {"  x  "}, std::nullopt, true)[1], "x");
    json noTrim = roberta;
    noTrim["trim_offset"] = false;
    EXPECT_EQ(run(noTrim, {"  x  "}, std::nullopt, true)[1], "  x  ");

    json sequence = {{"type", "Sequence"}, {"processors", {{{"type", "ByteLevel"}}, templateConfig}}};
    EXPECT_EQ(run(sequence, {"a"}, Texts{"c"}, true), (Texts{"[CLS]", "a", "[SEP]"}));
}

TEST(PostProcessors, IncompleteEntriesAreRefusedWithTheirMessages) {
    struct Case {
        json config;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{{"type", "Nope"}}, "Unsupported PostProcessor type: Nope"},
        {{{"type", "TemplateProcessing"}}, "Missing `single` processor configuration"},
        {{{"type", "TemplateProcessing"}, {"single", json::array()}}, "Missing `pair` processor configuration"},
        {{{"type", "BertProcessing"}, {"sep", "[SEP]"}, {"cls", {"[CLS]", 101}}}, "Missing `sep` processor configuration"},
        {{{"type", "BertProcessing"}, {"sep", {102, "[SEP]"}}}, "Missing `sep` processor configuration"},
        {{{"type", "RobertaProcessing"}, {"sep", {"</s>", 2}}}, "Missing `cls` processor configuration"},
        {{{"type", "Sequence"}}, "Missing `processors` configuration"},
    };
    for (const Case& c : cases) {
        try {
            PostProcessorFactory::fromConfig(Config(c.config));
            ADD_FAILURE() << "built " << c.config.dump();
        } catch (const TokenizerDataError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_EQ(PostProcessorFactory::fromConfig(Config(json{{"no", "type"}})), nullptr);
}

TEST(Decoders, Table) {
    struct Case {
        json config;
        Texts input;
        Texts expected;
    };
    const json sentencePiece = {
        {"type", "Sequence"},
        {"decoders",
         {{{"type", "Replace"}, {"pattern", {{"String", "\u2581"}}}, {"content", " "}},
          {{"type", "ByteFallback"}},
          {{"type", "Fuse"}},
          {{"type", "Strip"}, {"content", " "}, {"start", 1}, {"stop", 0}}}},
    };
    const std::vector<Case> cases = {
        {sentencePiece, {"\u2581Hello", "\u2581wor", "ld", "<0x21>"}, {"Hello world!"}},
        {{{"type", "ByteFallback"}}, {"<0xE2>", "<0x82>", "<0xAC>"}, {"\u20ac"}},
        {{{"type", "ByteFallback"}}, {"<0xE2>", "a"}, {"\ufffd", "a"}},
        {{{"type", "ByteFallback"}}, {"<0x4g>", "<0x41", "<0x-1>"}, {"<0x4g>", "<0x41", "<0x-1>"}},
        {{{"type", "WordPiece"}, {"prefix", "##"}}, {"un", "##aff", "##able", "a"}, {"un", "aff", "able", " a"}},
        {{{"type", "WordPiece"}, {"prefix", "##"}, {"cleanup", true}}, {"I", "do", "n't", "."}, {"I", " do", "n't", "."}},
        {{{"type", "Metaspace"}, {"replacement", "\u2581"}, {"add_prefix_space", true}}, {"\u2581Hey", "\u2581friend"}, {"Hey", " friend"}},
        {{{"type", "Metaspace"}, {"replacement", "\u2581"}}, {"\u2581Hey", "\u2581friend"}, {" Hey", " friend"}},
        {{{"type", "Metaspace"}}, {"_a\u2581b"}, {" a\u2581b"}},
        {{{"type", "Strip"}, {"content", "x"}, {"start", 2}, {"stop", 1}}, {"   a  "}, {" a "}},
        {{{"type", "Fuse"}}, {}, {""}},
        {{{"type", "ByteFallback"}}, {}, {}},
        {{{"type", "Sequence"}, {"decoders", {{{"type", "ByteLevel"}}}}}, {"Hello", "\u0120world", "<|endoftext|>"}, {"Hello world<|endoftext|>"}},
    };
    for (const Case& c : cases) EXPECT_EQ(decoded(c.config, c.input), c.expected) << c.config.dump();

    std::unordered_set<std::string> added{"<|endoftext|>"};
    auto byteLevel = DecoderFactory::fromConfig(Config(json{{"type", "ByteLevel"}}), &added);
    EXPECT_EQ(byteLevel->decode({"Hello", "\u0120world", "<|endoftext|>"}), (Texts{"Hello world", "<|endoftext|>"}));
}

TEST(Components, UnbuildableEntriesAreRefusedWithTheirMessages) {
    auto message = [](auto build) -> std::string {
        try {
            build();
        } catch (const TokenizerDataError& error) {
            return error.what();
        }
        return "built";
    };
    EXPECT_EQ(message([] { NormalizerFactory::fromConfig(Config(json{{"type", "Odd"}})); }), "Unsupported Normalizer type: Odd");
    EXPECT_EQ(message([] { NormalizerFactory::fromConfig(Config(json{{"type", ""}})); }), "Unsupported Normalizer type: ");
    EXPECT_EQ(message([] { NormalizerFactory::fromConfig(Config(json{{"type", "Sequence"}})); }), "No normalizers in Sequence");
    EXPECT_EQ(message([] {
                  NormalizerFactory::fromConfig(Config(json{{"type", "Replace"}, {"pattern", {{"Regex", "("}}}, {"content", ""}}));
              }),
              "Cannot build regexp from (");
    EXPECT_EQ(message([] { PreTokenizerFactory::fromConfig(Config(json{{"type", "Odd"}})); }), "Unsupported PreTokenizer type: Odd");
    EXPECT_EQ(message([] { PreTokenizerFactory::fromConfig(Config(json{{"type", "Sequence"}})); }), "No pretokenizers in Sequence");
    EXPECT_EQ(message([] { DecoderFactory::fromConfig(Config(json{{"type", "Odd"}})); }), "Unsupported Decoder type: Odd");
    EXPECT_EQ(message([] { DecoderFactory::fromConfig(Config(json{{"type", "Sequence"}})); }), "No decoders in Sequence");
    EXPECT_EQ(message([] { DecoderFactory::fromConfig(Config(json{{"type", "WordPiece"}})); }),
              "Missing `prefix` configuration for WordPieceDecoder.");
    EXPECT_EQ(message([] { DecoderFactory::fromConfig(Config(json{{"type", "Strip"}, {"start", 1}, {"stop", 0}})); }),
              "Incorrect StripDecoder configuration: can't parse `content`.");
    EXPECT_EQ(message([] { DecoderFactory::fromConfig(Config(json{{"type", "Strip"}, {"content", " "}, {"stop", 0}})); }),
              "Incorrect StripDecoder configuration: can't parse `start`.");
    EXPECT_EQ(message([] { DecoderFactory::fromConfig(Config(json{{"type", "Strip"}, {"content", " "}, {"start", 1}})); }),
              "Incorrect StripDecoder configuration: can't parse `stop`.");
}

TEST(Config, KeysFallBackToSnakeCaseAndBooleansFollowTheReaderRule) {
    EXPECT_EQ(Config::snakeCased("tokenizerClass"), "tokenizer_class");
    EXPECT_EQ(Config::snakeCased("ABCKey"), "abckey");
    EXPECT_EQ(Config::snakeCased("String"), "string");
    json document = {{"tokenizer_class", "X"}, {"a", 1}, {"b", 2}, {"c", "T"}, {"d", "0"}, {"e", 1.0}, {"f", "yes"}};
    Config config(document);
    EXPECT_EQ(config["tokenizerClass"].string(), "X");
    EXPECT_EQ(config["a"].boolean(), true);
    EXPECT_EQ(config["b"].boolean(), false);
    EXPECT_EQ(config["c"].boolean(), true);
    EXPECT_EQ(config["d"].boolean(), false);
    EXPECT_FALSE(config["e"].boolean().has_value());
    EXPECT_FALSE(config["f"].boolean().has_value());
    EXPECT_FALSE(config["missing"].present());
}

}  // namespace
}  // namespace hollowfen::tokenizers
