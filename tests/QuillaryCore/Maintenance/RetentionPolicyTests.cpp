#include "QuillaryCore/Maintenance/RetentionPolicy.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Maintenance/DiskGuard.hpp"
#include "QuillaryCore/Maintenance/LocalDurationGuard.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;

TEST(RetentionPolicy, EffectiveMediaRetentionDays) {
    using RetentionPolicy::effectiveMediaRetentionDays;
    EXPECT_EQ(effectiveMediaRetentionDays(-1, 7, false), 7);
    EXPECT_EQ(effectiveMediaRetentionDays(-1, 7, true), 0);
    EXPECT_EQ(effectiveMediaRetentionDays(0, 7, true), std::nullopt);
    EXPECT_EQ(effectiveMediaRetentionDays(3, 7, true), 3);
    EXPECT_EQ(effectiveMediaRetentionDays(-1, 0, false), std::nullopt);
}

TEST(RetentionPolicy, ShouldDeleteMp3) {
    using RetentionPolicy::shouldDeleteMp3;
    const std::string now = "2025-04-01T00:00:00+00:00";
    EXPECT_TRUE(shouldDeleteMp3("done", std::nullopt, true, true, 0, now));
    EXPECT_FALSE(shouldDeleteMp3("done", std::nullopt, false, true, 0, now));
    EXPECT_FALSE(shouldDeleteMp3("failed", std::string("2020-01-01T00:00:00Z"), true, false, 1, now));
    EXPECT_FALSE(shouldDeleteMp3("done", std::string("2020-01-01T00:00:00Z"), true, false, 0, now));
    EXPECT_FALSE(shouldDeleteMp3("done", std::nullopt, true, false, 30, now));
    EXPECT_FALSE(shouldDeleteMp3("done", std::string("2025-03-02T02:24:01Z"), true, false, 30, now));  // 29.9 days
    EXPECT_TRUE(shouldDeleteMp3("done", std::string("2025-03-02T00:00:00Z"), true, false, 30, now));   // 30 days
    EXPECT_FALSE(shouldDeleteMp3("done", std::string("2025-05-01T00:00:00Z"), true, false, 1, now));   // future
}

TEST(RetentionPolicy, EventCutoff) {
    EXPECT_EQ(RetentionPolicy::eventCutoffISO("2025-04-01T00:00:00+00:00", 0), std::nullopt);
    EXPECT_EQ(RetentionPolicy::eventCutoffISO("not a time", 90), std::nullopt);
    EXPECT_EQ(RetentionPolicy::eventCutoffISO("2025-04-01T00:00:00+00:00", 90), "2025-01-01T00:00:00.000Z");
    EXPECT_EQ(RetentionPolicy::eventCutoffISO("2025-04-01T00:00:00.250Z", 1), "2025-03-31T00:00:00.250Z");
}

TEST(DiskGuard, PausesOnlyBelowTheThreshold) {
    EXPECT_TRUE(DiskGuard::shouldPause(std::int64_t{4'999'999'999}, 5, true));
    EXPECT_FALSE(DiskGuard::shouldPause(std::int64_t{5'000'000'000}, 5, true));
    EXPECT_FALSE(DiskGuard::shouldPause(std::int64_t{0}, 0, true));
    EXPECT_FALSE(DiskGuard::shouldPause(std::int64_t{0}, 5, false));
}

TEST(DiskGuard, FreeBytesOfAPathNotYetThere) {
    testsupport::TempDir dir;
    const auto free = DiskGuard::freeBytes(dir / "not-yet.mp3");
    EXPECT_GT(free, 0);
    EXPECT_LT(free, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(DiskGuard::freeBytes(dir / "missing/also-missing.mp3"), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(DiskGuard::shouldPause(dir / "missing/also-missing.mp3", 5, true));
}

TEST(LocalDurationGuard, LimitIsInclusive) {
    EXPECT_TRUE(LocalDurationGuard::isTooLong(14'401, 4));
    EXPECT_FALSE(LocalDurationGuard::isTooLong(14'400, 4));
    EXPECT_FALSE(LocalDurationGuard::isTooLong(std::nullopt, 4));
    EXPECT_FALSE(LocalDurationGuard::isTooLong(99'999, 0));
    EXPECT_FALSE(LocalDurationGuard::isTooLong(0, 4));
}
