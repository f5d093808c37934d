#include "Platform/System/UUID.hpp"

#include <gtest/gtest.h>

#include "Platform/Unicode/Regex.hpp"

TEST(UUID, IsUpperCaseVersion4AndFresh) {
    platform::unicode::Regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::string first = platform::system::randomUUIDString();
    EXPECT_TRUE(form.search(first)) << first;
    EXPECT_NE(first, platform::system::randomUUIDString());
}
