#include "Platform/Unicode/CaseMapping.hpp"

#include <gtest/gtest.h>

using namespace platform::unicode;

TEST(CaseMapping, FoldingMakesCaseVariantsOneText) {
    EXPECT_EQ(caseFolded("Straße"), caseFolded("STRASSE"));
    EXPECT_EQ(caseFolded("Straße"), "strasse");
    EXPECT_EQ(caseFolded("ΣΊΣΥΦΟΣ"), caseFolded("σίσυφος"));  // final sigma folds too
    EXPECT_EQ(caseFolded("ﬁne"), "fine");
    EXPECT_EQ(lowercased("ÀB"), "àb");
}
