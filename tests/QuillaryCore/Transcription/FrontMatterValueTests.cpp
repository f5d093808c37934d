#include "QuillaryCore/Transcription/FrontMatterValue.hpp"

#include <gtest/gtest.h>

using namespace quillary;

TEST(FrontMatterValue, QuotedEscapesOnlyWhatYAMLNeeds) {
    struct Case {
        std::string value;
        std::string written;
    };
    const Case cases[] = {
        {"Plain title", "\"Plain title\""},
        {"Café: ünïcode\tand tab", "\"Café: ünïcode\tand tab\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"two\nlines\r\n", "\"two\\nlines\\r\\n\""},
        {"bell\x07 del\x7F", "\"bell\\x07 del\\x7F\""},
        {"nel\u0085ls\u2028ps\u2029", "\"nel\\Nls\\Lps\\P\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrontMatterValue::quoted(c.value), c.written);
        EXPECT_EQ(FrontMatterValue::read(c.written), c.value);
    }
}

TEST(FrontMatterValue, PlainWhereYAMLReadsItBackUnchanged) {
    const std::string plain[] = {"Episode 12", "Ca\u0301fe", "a \"quote\" inside", "back\\slash", "-dash", "x:y",
                                 "sure 100%", "C#", "tab\tinside"};
    for (const auto& value : plain) EXPECT_EQ(FrontMatterValue::plainOrQuoted(value), value) << value;
    const std::string quoted[] = {"\"starts quoted", "[Live] show", "key: value", "note # comment", "ends:",
                                  " leading", "trailing ", "- item", "line\nbreak", "#tag", "&anchor", "'single",
                                  "@handle", "{map}", "|pipe", ">fold", "*alias", "!tag", "%dir", "`tick", "?", "-",
                                  // texts a reader takes for null, a boolean, a number or a date
                                  "", "~", "null", "true", "No", "off", "2024", "-1.5", "0x1F", ".nan", "1_000",
                                  "12:30", "2024-05-01", "2024-05-01T10:00:00Z", "100% sure"};
    for (const auto& value : quoted) {
        std::string written = FrontMatterValue::plainOrQuoted(value);
        EXPECT_EQ(written.front(), '"') << value;
        EXPECT_EQ(FrontMatterValue::read(written), value);
    }
}

TEST(FrontMatterValue, SingleQuotedValuesReadAsYAMLReadsThem) {
    EXPECT_EQ(FrontMatterValue::read("'2024-01-01'"), "2024-01-01");
    EXPECT_EQ(FrontMatterValue::read("'it''s \"so\" \\n'"), "it's \"so\" \\n");
    EXPECT_EQ(FrontMatterValue::read("''"), "");
}

TEST(FrontMatterValue, MalformedQuotedValuesReadAsNothing) {
    for (const char* written :
         {"\"open", "\"bad \\q escape\"", "\"x\" trailing", "\"\\x4\"", "'open", "'x' trailing", "'it's'"}) {
        EXPECT_EQ(FrontMatterValue::read(written), std::nullopt) << written;
    }
}
