#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Platform/YAML/Emitter.hpp"
#include "Platform/YAML/KeyedReader.hpp"
#include "Platform/YAML/Parser.hpp"
#include "Platform/YAML/Timestamp.hpp"
#include "Platform/YAML/YAMLError.hpp"

using namespace platform::yaml;

namespace {

Node parseRoot(std::string_view text) {
    auto root = parse(text);
    EXPECT_TRUE(root.has_value());
    return root.value_or(Node::null());
}

const Node& valueOf(const Node& mapping, std::string_view key) {
    const Node* found = mapping.find(key);
    EXPECT_NE(found, nullptr) << key;
    return *found;
}

}  // namespace

TEST(YAMLScalarResolution, PlainScalarsFollowTheCoreSchema) {
    struct Case {
        const char* text;
        ScalarType type;
    };
    const Case cases[] = {
        {"", ScalarType::null},          {"~", ScalarType::null},         {"null", ScalarType::null},
        {"NULL", ScalarType::null},      {"nULL", ScalarType::text},      {"true", ScalarType::boolean},
        {"False", ScalarType::boolean},  {"TRUE", ScalarType::boolean},   {"tRUE", ScalarType::text},
        {"yes", ScalarType::text},       {"on", ScalarType::text},        {"0", ScalarType::integer},
        {"-42", ScalarType::integer},    {"+7", ScalarType::integer},     {"0o17", ScalarType::integer},
        {"0x1F", ScalarType::integer},   {"0x", ScalarType::text},        {"1_000", ScalarType::text},
        {"2.5", ScalarType::real},       {".5", ScalarType::real},        {"1.", ScalarType::real},
        {"-1e3", ScalarType::real},      {"1E+3", ScalarType::real},      {"1e", ScalarType::text},
        {".inf", ScalarType::real},      {"-.INF", ScalarType::real},     {".NaN", ScalarType::real},
        {".", ScalarType::text},         {"09:00", ScalarType::text},     {"2024-01-31", ScalarType::text},
        {"1.2.3", ScalarType::text},     {"abc", ScalarType::text},
    };
    for (const Case& c : cases) EXPECT_EQ(resolvePlainScalar(c.text), c.type) << '"' << c.text << '"';
}

TEST(YAMLScalarResolution, QuotedScalarsAndStrTagsAreText) {
    Node root = parseRoot("a: '09:00'\nb: \"true\"\nc: !!str 12\nd: |\n  12\ne: 12\nf: !!int \"12\"\n");
    EXPECT_EQ(valueOf(root, "a").scalarType(), ScalarType::text);
    EXPECT_EQ(valueOf(root, "a").scalarText(), "09:00");
    EXPECT_EQ(valueOf(root, "a").style(), ScalarStyle::singleQuoted);
    EXPECT_EQ(valueOf(root, "b").scalarType(), ScalarType::text);
    EXPECT_EQ(valueOf(root, "c").scalarType(), ScalarType::text);
    EXPECT_EQ(valueOf(root, "d").scalarType(), ScalarType::text);
    EXPECT_EQ(valueOf(root, "d").scalarText(), "12\n");
    EXPECT_EQ(valueOf(root, "e").scalarType(), ScalarType::integer);
    EXPECT_EQ(valueOf(root, "f").scalarType(), ScalarType::integer);
}

TEST(YAMLScalarResolution, NumbersParseWithinRange) {
    EXPECT_EQ(parseInteger("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parseInteger("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(parseInteger("9223372036854775808"));
    EXPECT_EQ(parseInteger("+12"), 12);
    EXPECT_EQ(parseInteger("0o17"), 15);
    EXPECT_EQ(parseInteger("0xff"), 255);
    EXPECT_FALSE(parseInteger("2.5"));
    EXPECT_EQ(parseReal(".5"), 0.5);
    EXPECT_EQ(parseReal("-.5"), -0.5);
    EXPECT_EQ(parseReal("+1e3"), 1000.0);
    EXPECT_EQ(parseReal("3"), 3.0);
    EXPECT_TRUE(std::isinf(*parseReal("-.inf")));
    EXPECT_TRUE(std::isnan(*parseReal(".nan")));
    EXPECT_FALSE(parseReal("1e999"));
}

// Every text must come back as the same text, whatever it looks like.
TEST(YAMLRoundTrip, TextsThatLookLikeOtherValuesStayText) {
    const std::string texts[] = {"",      "09:00",  "10:30",      "true",  "False", "yes",      "NO",
                                 "on",    "~",      "null",       "12",    "-3",    "0x10",     "1_000",
                                 "2.5",   ".inf",   "2024-01-31", "<<",    "=",     "- item",   "key: value",
                                 "# not a comment", "@handle", "'quoted'", "\"double\"", " padded ", "two\nlines",
                                 "tab\there", "Café Crème ☕", "emoji 😀", "[x]", "{y}", "a, b", "*star", "&amp", "!bang",
                                 "%pct", "`tick`", "trailing:"};
    for (const std::string& text : texts) {
        Node root = Node::mapping();
        root.set("value", Node::text(text));
        root.set(text.empty() ? "empty" : text, Node::integer(1));
        std::string yaml = emit(root);
        Node back = parseRoot(yaml);
        EXPECT_EQ(valueOf(back, "value").scalarType(), ScalarType::text) << yaml;
        EXPECT_EQ(valueOf(back, "value").scalarText(), text) << yaml;
        EXPECT_TRUE(back.contains(text.empty() ? "empty" : text)) << yaml;
    }
}

TEST(YAMLRoundTrip, ValuesComeBackWithTheirTypes) {
    Node root = Node::mapping();
    root.set("flag", Node::boolean(false));
    root.set("count", Node::integer(-9));
    root.set("big", Node::integer(std::numeric_limits<std::int64_t>::max()));
    root.set("ratio", Node::real(0.5));
    root.set("whole", Node::real(1.0));
    root.set("tiny", Node::real(1e-300));
    root.set("none", Node::null());
    root.set("empty_list", Node::sequence());
    root.set("empty_map", Node::mapping());
    Node nested = Node::mapping();
    nested.set("inner", Node::sequence({Node::text("a"), Node::text("true")}));
    root.set("nested", Node::sequence({nested}));

    Node back = parseRoot(emit(root));
    KeyedReader reader(back, {});
    EXPECT_EQ(reader.boolean("flag"), false);
    EXPECT_EQ(reader.integer("count"), -9);
    EXPECT_EQ(reader.integer("big"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(reader.real("ratio"), 0.5);
    EXPECT_EQ(valueOf(back, "whole").scalarType(), ScalarType::real);
    EXPECT_EQ(reader.real("whole"), 1.0);
    EXPECT_EQ(reader.real("tiny"), 1e-300);
    EXPECT_TRUE(valueOf(back, "none").isNull());
    EXPECT_TRUE(valueOf(back, "empty_list").isSequence());
    EXPECT_TRUE(valueOf(back, "empty_map").isMapping());
    const Node& inner = valueOf(valueOf(back, "nested").items().at(0), "inner");
    EXPECT_EQ(readTextList(inner, {}), (std::vector<std::string>{"a", "true"}));
}

TEST(YAMLEmitter, WritesKeysInTheGivenOrderInBlockStyle) {
    Node show = Node::mapping();
    show.set("slug", Node::text("morning-notes"));
    show.set("title", Node::text("Morning Notes"));
    show.set("enabled", Node::boolean(true));
    Node root = Node::mapping();
    root.set("shows", Node::sequence({show}));
    root.set("zeta", Node::sequence());
    root.set("alpha", Node::text("Ünïcödé"));
    EXPECT_EQ(emit(root),
              "shows:\n- slug: morning-notes\n  title: Morning Notes\n  enabled: true\nzeta: []\nalpha: Ünïcödé\n");
}

TEST(YAMLEmitter, DoesNotFoldLongLines) {
    Node root = Node::mapping();
    std::string longText(300, 'x');
    for (std::size_t i = 10; i < longText.size(); i += 11) longText[i] = ' ';
    root.set("prompt", Node::text(longText));
    std::string yaml = emit(root);
    EXPECT_EQ(std::count(yaml.begin(), yaml.end(), '\n'), 1) << yaml;
    EXPECT_EQ(readText(valueOf(parseRoot(yaml), "prompt"), {}), longText);
}

TEST(YAMLEmitter, ReemitsAParsedDocumentWithItsStyles) {
    const std::string text = "time: '09:00'\nflag: yes\nlist:\n- 1\n- \"2\"\n";
    Node back = parseRoot(emit(parseRoot(text)));
    EXPECT_EQ(valueOf(back, "time").scalarType(), ScalarType::text);
    EXPECT_EQ(valueOf(back, "flag").scalarText(), "yes");
    EXPECT_EQ(valueOf(back, "list").items().at(0).scalarType(), ScalarType::integer);
    EXPECT_EQ(valueOf(back, "list").items().at(1).scalarType(), ScalarType::text);
}

TEST(YAMLParser, EmptyTextHasNoDocument) {
    EXPECT_FALSE(parse("").has_value());
    EXPECT_FALSE(parse("# only a comment\n").has_value());
    EXPECT_TRUE(parse("\xEF\xBB\xBF" "a: 1\n").has_value());
}

TEST(YAMLParser, AByteOrderMarkAtTheStartIsDropped) {
    const char* texts[] = {
        "a: 1\nb: two\n",
        "shows:\n- slug: a\n  title: A\n",
        "---\nlist:\n  - x\n  - y\n",
        "# a comment first\nkey: value\n",
    };
    for (const char* text : texts) {
        auto withMark = parse(std::string("\xEF\xBB\xBF") + text);
        ASSERT_TRUE(withMark.has_value()) << text;
        EXPECT_EQ(*withMark, *parse(text)) << text;
    }
    // Only at the start: anywhere else it is part of the text.
    EXPECT_EQ(valueOf(*parse("a: x\xEF\xBB\xBFy\n"), "a").scalarText(), "x\xEF\xBB\xBFy");
}

TEST(YAMLParser, RejectsWhatIsNotOneReadableDocument) {
    const char* texts[] = {
        "a: [1, 2\n",           // unclosed flow sequence
        "a: 1\n b: 2\n",        // bad indentation
        "a: \xC3\x28\n",        // invalid UTF-8
        "a: 1\na: 2\n",         // duplicate key
        "? [x]\n: 1\n",         // complex key
        "a: 1\n---\nb: 2\n",    // two documents
        "a: *nothing\n",        // alias without anchor
    };
    for (const char* text : texts) EXPECT_THROW(parse(text), YAMLError) << text;
}

TEST(YAMLParser, ReportsWhereTheTextIsBroken) {
    try {
        parse("a: 1\nb: [2\n");
        FAIL();
    } catch (const YAMLError& error) {
        EXPECT_EQ(error.kind(), YAMLError::Kind::parse);
        EXPECT_GE(error.line(), 2u);
        EXPECT_NE(std::string(error.what()).find("not valid YAML"), std::string::npos);
    }
}

TEST(YAMLParser, ExpandsAliasesButNotWithoutBound) {
    Node root = parseRoot("base: &b {x: 1}\ncopy: *b\n");
    EXPECT_EQ(KeyedReader(valueOf(root, "copy"), {}).integer("x"), 1);

    std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    char previous = 'a';
    for (char name = 'b'; name <= 'i'; ++name, ++previous) {
        bomb += fmt::format("{0}: &{0} [*{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}]\n", name, previous);
    }
    EXPECT_THROW(parse(bomb), YAMLError);
}

TEST(YAMLParser, RefusesNestingBeyondTheLimit) {
    std::string deep(1000, '[');
    deep += std::string(1000, ']');
    EXPECT_THROW(parse(deep), YAMLError);
}

TEST(YAMLKeyedReader, NamesTheKeyPathOfAWrongValue) {
    Node root = parseRoot("count: [1]\nflag: maybe\nname: null\nlist: [a, [b]]\nratio: 2.5\n");
    KeyedReader reader(root, {"settings"});
    auto expectMismatch = [](auto read, std::string path) {
        try {
            read();
            ADD_FAILURE() << path;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
            EXPECT_EQ(codingPathText(error.codingPath()), path);
        }
    };
    expectMismatch([&] { reader.integer("count"); }, "settings.count");
    expectMismatch([&] { reader.boolean("flag"); }, "settings.flag");
    expectMismatch([&] { reader.textList("list"); }, "settings.list.1");
    expectMismatch([&] { reader.integer("ratio"); }, "settings.ratio");
    EXPECT_EQ(reader.real("ratio"), 2.5);
    EXPECT_FALSE(reader.text("name").has_value());
    EXPECT_TRUE(reader.contains("name"));
    EXPECT_FALSE(reader.text("missing").has_value());
    EXPECT_EQ(reader.text("flag"), "maybe");
    EXPECT_EQ(reader.text("ratio"), "2.5");
    try {
        reader.requiredText("missing");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound);
    }
    EXPECT_THROW(reader.requiredText("name"), DecodingError);
    EXPECT_THROW(KeyedReader(Node::sequence(), {}), DecodingError);
}

TEST(YAMLTimestamp, ReadsTheTimestampFormsAndWritesUTC) {
    using namespace std::chrono;
    auto base = sys_days(year(2024) / 3 / 5) + hours(14) + minutes(3) + seconds(7);
    EXPECT_EQ(parseTimestamp("2024-03-05T14:03:07Z"), base);
    EXPECT_EQ(parseTimestamp("2024-03-05t14:03:07"), base);
    EXPECT_EQ(parseTimestamp("2024-03-05 14:03:07 Z"), base);
    EXPECT_EQ(parseTimestamp("2024-03-05T15:03:07+01:00"), base);
    EXPECT_EQ(parseTimestamp("2024-03-05T09:03:07-5"), base);
    EXPECT_EQ(parseTimestamp("2024-03-05T14:03:07.25Z"), base + milliseconds(250));
    EXPECT_EQ(parseTimestamp("2024-03-05"), sys_days(year(2024) / 3 / 5));
    for (const char* bad : {"", "2024-02-30", "2024-03-05T", "2024-03-05T25:00:00Z", "05.03.2024", "2024-03-05T14:03Z",
                            "2024-03-05T14:03:07Zx"}) {
        EXPECT_FALSE(parseTimestamp(bad)) << bad;
    }
    EXPECT_EQ(formatTimestamp(base), "2024-03-05T14:03:07Z");
    EXPECT_EQ(formatTimestamp(base + milliseconds(250)), "2024-03-05T14:03:07.250Z");
    EXPECT_EQ(formatTimestamp(base + microseconds(999)), "2024-03-05T14:03:07Z");
}
