#include <gtest/gtest.h>

#include "MLXCommon/Memory/MetalBudget.hpp"

namespace mlxcommon {
namespace {

TEST(MetalBudgetTest, AvailableBytesKeepHeadroomAndNeverGoNegative) {
    const std::int64_t gib = 1ll << 30;
    EXPECT_EQ(MetalBudget::availableBytes(8 * gib, 2 * gib), 6 * gib - MetalBudget::kHeadroomBytes);
    EXPECT_EQ(MetalBudget::availableBytes(gib, gib), 0);
    EXPECT_EQ(MetalBudget::availableBytes(0, gib), std::nullopt);
}

TEST(MetalBudgetTest, WithoutAWorkingSetEveryModelFitsAndPinningReturnsThePreviousLimit) {
    // The CPU device reports no recommended working set.
    ASSERT_EQ(MetalBudget::maxRecommendedWorkingSet(), 0);
    EXPECT_TRUE(MetalBudget::canFit(1ll << 50));
    EXPECT_FALSE(MetalBudget::availableBytes().has_value());
    MetalBudget::pinMemory(0.9);
    EXPECT_EQ(MetalBudget::pinMemory(0.9), 0);
    EXPECT_EQ(MetalBudget::unpinMemory(), 0);
    EXPECT_GT(MetalBudget::totalMemory(), 0);
}

}  // namespace
}  // namespace mlxcommon
