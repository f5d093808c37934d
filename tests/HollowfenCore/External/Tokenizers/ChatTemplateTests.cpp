#include "HollowfenCore/External/Tokenizers/ChatTemplate/ChatTemplate.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "HollowfenCore/External/Tokenizers/ChatTemplate/ChatTemplateError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerFiles.hpp"
#include "tests/HollowfenCore/External/Tokenizers/TokenizerAssets.hpp"

namespace hollowfen::tokenizers {
namespace {

using json = nlohmann::ordered_json;

class Qwen3ChatTemplate : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto folder = testing::assetPath(testing::kQwen3Folder);
        ASSERT_TRUE(std::filesystem::exists(folder / "tokenizer_config.json")) << "run scripts/fetch-assets.sh first";
        std::ifstream in(folder / "tokenizer_config.json");
        chatTemplate = std::make_unique<ChatTemplate>(*ChatTemplate::fromTokenizerConfig(nlohmann::json::parse(in)));
    }
    static void TearDownTestSuite() { chatTemplate.reset(); }

    static json conversation() {
        return json::array({{{"role", "system"}, {"content", "You are a helpful assistant."}},
                            {{"role", "user"}, {"content", "Hello!"}}});
    }

    static inline std::unique_ptr<ChatTemplate> chatTemplate;
};

TEST_F(Qwen3ChatTemplate, RendersASystemAndAUserMessage) {
    EXPECT_EQ(chatTemplate->render({{"messages", conversation()}, {"add_generation_prompt", true}}),
              "<|im_start|>system\nYou are a helpful assistant.<|im_end|>\n"
              "<|im_start|>user\nHello!<|im_end|>\n"
              "<|im_start|>assistant\n");
    EXPECT_EQ(chatTemplate->render({{"messages", conversation()}}),
              "<|im_start|>system\nYou are a helpful assistant.<|im_end|>\n"
              "<|im_start|>user\nHello!<|im_end|>\n");
}

TEST_F(Qwen3ChatTemplate, ThinkingCanBeSwitchedOff) {
    EXPECT_EQ(chatTemplate->render({{"messages", conversation()}, {"add_generation_prompt", true}, {"enable_thinking", false}}),
              "<|im_start|>system\nYou are a helpful assistant.<|im_end|>\n"
              "<|im_start|>user\nHello!<|im_end|>\n"
              "<|im_start|>assistant\n<think>\n\n</think>\n\n");
}

TEST_F(Qwen3ChatTemplate, TheLastAnswerKeepsItsReasoning) {
    json messages = conversation();
    messages.push_back({{"role", "assistant"}, {"content", "<think>\nThe user greets.\n</think>\n\nHi there!"}});
    EXPECT_EQ(chatTemplate->render({{"messages", messages}}),
              "<|im_start|>system\nYou are a helpful assistant.<|im_end|>\n"
              "<|im_start|>user\nHello!<|im_end|>\n"
              "<|im_start|>assistant\n<think>\nThe user greets.\n</think>\n\nHi there!<|im_end|>\n");
}

TEST_F(Qwen3ChatTemplate, ToolsAreListedAsJSON) {
    json tools = json::array({{{"type", "function"}, {"function", {{"name", "lookup"}, {"parameters", json::object()}}}}});
    json messages = json::array({{{"role", "user"}, {"content", "Find it"}}});
    EXPECT_EQ(chatTemplate->render({{"messages", messages}, {"tools", tools}}),
              "<|im_start|>system\n# Tools\n\nYou may call one or more functions to assist with the user query.\n\n"
              "You are provided with function signatures within <tools></tools> XML tags:\n<tools>\n"
              "{\"type\": \"function\", \"function\": {\"name\": \"lookup\", \"parameters\": {}}}\n</tools>\n\n"
              "For each function call, return a json object with function name and arguments within "
              "<tool_call></tool_call> XML tags:\n<tool_call>\n{\"name\": <function-name>, \"arguments\": "
              "<args-json-object>}\n</tool_call><|im_end|>\n"
              "<|im_start|>user\nFind it<|im_end|>\n");
}

TEST(ChatTemplate, WhitespaceControlAndBlockTrimming) {
    ChatTemplate trimmed("{% for x in items %}\n  {{- x -}}  ,\n{% endfor %}");
    EXPECT_EQ(trimmed.render({{"items", {1, 2}}}), "1,\n2,\n");
    ChatTemplate indented("a\n    {% if true %}\nb\n    {% endif %}\nc");
    EXPECT_EQ(indented.render(json::object()), "a\nb\nc");
}

TEST(ChatTemplate, ExpressionsTable) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"{{ 'ab' ~ 1 ~ none }}", "ab1None"},
        {"{{ [1, 2, 3][::-1] }}", "[3, 2, 1]"},
        {"{{ 'a,b'.split(',')[-1] }}", "b"},
        {"{{ '  x \\n'.strip() }}|{{ 'xxhixx'.strip('x') }}", "x|hi"},
        {"{{ 7 // 2 }} {{ -7 // 2 }} {{ 7 % 3 }} {{ 1 / 2 }}", "3 -4 1 0.5"},
        {"{{ 'yes' if 2 > 1 else 'no' }}", "yes"},
        {"{{ x is defined }} {{ y is not defined }} {{ none is none }}", "True True True"},
        {"{{ 'b' in 'abc' }} {{ 2 in [1, 2] }} {{ 'k' not in {'k': 1} }}", "True True False"},
        {"{{ [1, 2]|length }} {{ {'a': 'é'}|tojson }} {{ undefined_name|default('d') }}", "2 {\"a\": \"é\"} d"},
        {"{% set ns = namespace(n=0) %}{% for i in range(3) %}{% set ns.n = ns.n + i %}{% endfor %}{{ ns.n }}", "3"},
        {"{% set n = 1 %}{% for i in [5] %}{% set n = i %}{% endfor %}{{ n }}", "1"},
        {"{% for k, v in {'a': 1, 'b': 2}.items() %}{{ k }}={{ v }}{% if not loop.last %},{% endif %}{% endfor %}", "a=1,b=2"},
        {"{% for i in [1, 2, 3] %}{% if i == 2 %}{% break %}{% endif %}{{ i }}{% endfor %}", "1"},
        {"{% for i in [] %}x{% else %}empty{% endfor %}", "empty"},
        {"{# a comment #}{{ 'A'|lower }}{{ 'b'|upper }}{{ ['x', 'y']|join('-') }}", "aBx-y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatTemplate(c.source).render({{"x", 1}}), c.expected) << c.source;
    }
}

TEST(ChatTemplate, FaultsAreErrors) {
    EXPECT_THROW(ChatTemplate("{% if x %}never closed"), ChatTemplateError);
    EXPECT_THROW(ChatTemplate("{{ 1 + }}"), ChatTemplateError);
    EXPECT_THROW(ChatTemplate("{% macro m() %}{% endmacro %}"), ChatTemplateError);
    try {
        ChatTemplate("{{ raise_exception('Only user and assistant roles are supported!') }}").render(json::object());
        FAIL() << "expected the template's own error";
    } catch (const ChatTemplateError& error) {
        EXPECT_STREQ(error.what(), "The chat template raised an error: Only user and assistant roles are supported!");
    }
    EXPECT_THROW(ChatTemplate("{% for i in range(1000000000) %}{% endfor %}").render(json::object()), ChatTemplateError);
    EXPECT_THROW(ChatTemplate("{{ " + std::string(200, '(') + "1" + std::string(200, ')') + " }}"), ChatTemplateError);
    EXPECT_THROW(ChatTemplate("{{ x.upper(}}"), ChatTemplateError);
}

}  // namespace
}  // namespace hollowfen::tokenizers
