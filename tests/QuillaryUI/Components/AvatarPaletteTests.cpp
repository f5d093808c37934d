#include "QuillaryUI/Components/AvatarPalette.hpp"

#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

TEST(AvatarPaletteTest, HashPicksTheEntry) {
    struct Case {
        const char* text;
        std::size_t index;
    };
    for (const Case& test : {Case{"", 0}, Case{"a", 1}, Case{"abc", 2}, Case{"field-recordings-from-the-coast", 1}}) {
        EXPECT_EQ(AvatarPalette::index(test.text), test.index) << test.text;
    }
    const AvatarPalette palette;
    EXPECT_EQ(palette.colors("abc").first, QColor::fromRgbF(0.16f, 0.8f, 0.25f));
    EXPECT_EQ(palette.colors("").second, QColor::fromRgbF(0.03f, 0.39f, 0.63f));
}

TEST(AvatarPaletteTest, HubInitials) {
    struct Case {
        const char* name;
        const char* initials;
    };
    for (const Case& test : {Case{"Mira Osk", "MO"}, Case{"Mira Osk Dahl", "MO"}, Case{"bo", "BO"}, Case{"X", "X"},
                             Case{"   ", "??"}, Case{"", "??"}, Case{"Sunday", "SU"}, Case{"\xC3\xA9mile  zola", "\xC3\x89Z"}}) {
        EXPECT_EQ(AvatarPalette::hubInitials(test.name), test.initials) << test.name;
    }
}

}  // namespace
}  // namespace quillary::ui
