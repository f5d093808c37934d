#include "QuillaryCore/Text/TextNormalization.hpp"

#include <gtest/gtest.h>

using namespace quillary;

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(TextNormalization, SlugifyKeepsAsciiBaseLetters) {
    const TextCase cases[] = {
        {"", "show"},
        {"!!!", "show"},
        {"日本語のポッドキャスト", "show"},
        {"Über Straße", "uber-strae"},
        {"  --Hello, World!--  ", "hello-world"},
        {"Ca\u0301fe\u0301 ﬁne ①", "cafe-fine-1"},
        {"Der  Tag -- 2024", "der-tag-2024"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextNormalization::slugify(c.input), c.expected) << c.input;
}

TEST(TextNormalization, SafePathSegmentKeepsOnlyTheAllowedCharacters) {
    const TextCase cases[] = {
        {"john.doe_99", "johndoe_99"},
        {"Ελληνικά", "_"},
        {"", "_"},
        {"../../etc", "etc"},
        {"Ca\u0301fe-X", "Cfe-X"},
        {"a b", "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextNormalization::safePathSegment(c.input), c.expected) << c.input;
}

TEST(TextNormalization, SanitizeFilenameKeepsReadableNonAsciiNames) {
    struct Case {
        std::string input;
        int maxBytes;
        std::string expected;
    };
    const Case cases[] = {
        {"", 100, "_"},
        {"a/b:c", 100, "abc"},
        {" . .. ", 100, "_"},
        {"Grüße\tan  alle", 100, "Grüßean alle"},    // the tab is a control character, deleted first
        {"a \u00A0\u3000b", 100, "a b"},
        {"a...b....c", 100, "a..b..c"},
        {"..name..", 100, "name"},
        {"ab\x01" "c\x7F", 100, "abc"},
        {"Cafe\u0301", 100, "Caf\u00E9"},       // composed first
        {"abcdé", 5, "abcd"},                    // é would straddle byte 5
        {"abc é", 5, "abc"},                     // then the trailing blank goes
        {"abcd.", 4, "abcd"},
        {"ab. x", 3, "ab."},                     // dots at the cut stay
        {"abcde", 5, "abcde"},
        {"abc", 0, "_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextNormalization::sanitizeFilename(c.input, c.maxBytes), c.expected) << c.input;
    }
}

TEST(TextNormalization, NormalizeTitleDropsFillerWords) {
    const TextCase cases[] = {
        {"The Re-Upload", ""},
        {"THE RE-UPLOAD", ""},
        {"The and a 42!", "42"},
        {"Die Ärzte und das Konzert", "ärzte konzert"},
        {"snake_case words", "snake_case words"},
        {"e\u0301te\u0301", "e te"},  // marks separate words
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TextNormalization::normalizeTitle(c.input), c.expected) << c.input;
}
