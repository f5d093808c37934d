#include "HollowfenCore/External/Tokenizers/ByteTables.hpp"

#include <gtest/gtest.h>

#include "Platform/Unicode/Characters.hpp"

namespace hollowfen::tokenizers {
namespace {

TEST(ByteTables, SpaceAndLineFeedMapToTheirGPT2Characters) {
    EXPECT_EQ(byteEncoder()[' '], "\u0120");
    EXPECT_EQ(byteEncoder()['\n'], "\u010A");
    EXPECT_EQ(byteEncoder()[0], "\u0100");
    EXPECT_EQ(byteEncoder()[127], "\u0121");
    EXPECT_EQ(byteEncoder()[160], "\u0142");
    EXPECT_EQ(byteEncoder()[173], "\u0143");
    EXPECT_EQ(byteEncoder()['!'], "!");
    EXPECT_EQ(byteDecoder(U'\u0120'), 32);
}

TEST(ByteTables, TheTwoTablesAreInverseOverAllBytes) {
    for (int byte = 0; byte < 256; ++byte) {
        std::u32string scalars = platform::unicode::scalars(byteEncoder()[static_cast<std::size_t>(byte)]);
        ASSERT_EQ(scalars.size(), 1u);
        EXPECT_EQ(byteDecoder(scalars[0]), byte);
    }
    EXPECT_FALSE(byteDecoder(U'\u0144').has_value());
    EXPECT_FALSE(byteDecoder(U'\u00AD').has_value());
}

}  // namespace
}  // namespace hollowfen::tokenizers
