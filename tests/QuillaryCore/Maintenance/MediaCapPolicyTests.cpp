#include "QuillaryCore/Maintenance/MediaCapPolicy.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Maintenance/DiskThresholds.hpp"

using namespace quillary;
using namespace quillary::MediaCapPolicy;

namespace {

constexpr std::int64_t GB = 1'000'000'000;

FileEntry file(std::string guid, std::int64_t gb, int ageRank) {
    return FileEntry{std::move(guid), "/media/x", gb * GB,
                     std::chrono::system_clock::time_point(std::chrono::seconds(1000 + ageRank))};
}

std::vector<std::string> guids(const Decision& decision) {
    std::vector<std::string> out;
    for (const auto& entry : decision.toEvict) out.push_back(entry.guid);
    return out;
}

}  // namespace

TEST(MediaCapPolicy, EvictsOldestFirstUntilUnderTheCap) {
    auto decision = decide({file("c", 4, 3), file("a", 6, 1), file("b", 5, 2)}, 10 * GB);
    EXPECT_EQ(guids(decision), (std::vector<std::string>{"a"}));
    EXPECT_EQ(decision.freedBytes, 6 * GB);

    EXPECT_EQ(guids(decide({file("z", 6, 1), file("y", 6, 1)}, 10 * GB)), (std::vector<std::string>{"y"}));
    EXPECT_TRUE(decide({file("a", 6, 1), file("b", 4, 2)}, 10 * GB).toEvict.empty());
    EXPECT_EQ(guids(decide({file("a", 1, 1), file("b", 1, 2)}, 0)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(decide({file("a", 1, 1)}, -1).toEvict.empty());
}

TEST(MediaCapPolicy, CapLimits) {
    EXPECT_EQ(effectiveCapBytes(10, 8 * GB, 2 * GB), 5 * GB);
    EXPECT_EQ(effectiveCapBytes(10, 0, 2 * GB), 10 * GB);
    EXPECT_EQ(maxAllowedCapBytes(0, 0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(maxAllowedCapGb(0, 0), std::nullopt);
    EXPECT_EQ(maxAllowedCapGb(9 * GB, -5), 4);
    EXPECT_TRUE(isNearFull({file("a", 9, 1)}, 10 * GB, 0.9));
    EXPECT_FALSE(isNearFull({file("a", 9, 1)}, 0, 0.9));
}

TEST(DiskThresholds, ResolvesToPauseAboveHudAboveModal) {
    using DiskThresholds::resolve;
    using DiskThresholds::Violation;
    EXPECT_EQ(resolve(5, 2, 5), (DiskThresholds::Resolution{5, 2, {}}));
    EXPECT_EQ(resolve(0, 2, 5), (DiskThresholds::Resolution{1, 1, {Violation::hudNotPositive}}));
    EXPECT_EQ(resolve(8, 2, 5), (DiskThresholds::Resolution{1, 1, {Violation::hudAbovePause}}));
    EXPECT_EQ(resolve(3, 4, 5), (DiskThresholds::Resolution{3, 1, {Violation::modalAboveHud}}));
    EXPECT_TRUE(resolve(5, 2, 0).isValid());
    EXPECT_EQ(DiskThresholds::violationFromRawValue("modalAboveHud"), Violation::modalAboveHud);
    EXPECT_FALSE(DiskThresholds::violationFromRawValue("ModalAboveHud"));
}
