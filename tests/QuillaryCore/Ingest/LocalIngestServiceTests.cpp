#include "QuillaryCore/Ingest/LocalIngestService.hpp"

#include <gtest/gtest.h>

namespace quillary {
namespace {

using namespace std::chrono;

TEST(LocalIngestServiceHelpers, HashIsPublishedFNV1a64) {
    EXPECT_EQ(LocalIngestService::fnv1aHex(""), "cbf29ce484222325");
    EXPECT_EQ(LocalIngestService::fnv1aHex("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(LocalIngestService::fnv1aHex("foobar"), "85944171f73967e8");
}

TEST(LocalIngestServiceHelpers, OneOffPrefixIsCaseSensitive) {
    EXPECT_TRUE(LocalIngestService::isOneOffGuid("local:0123456789abcdef"));
    EXPECT_FALSE(LocalIngestService::isOneOffGuid("Local:0123456789abcdef"));
    EXPECT_FALSE(LocalIngestService::isOneOffGuid("ig:abc"));
}

TEST(LocalIngestServiceHelpers, IsoDateIsTheUTCDay) {
    const auto lateEvening = sys_days{year{2024} / 3 / 5} + hours{23} + minutes{59} + seconds{59};
    EXPECT_EQ(LocalIngestService::isoDate(lateEvening), "2024-03-05");
    EXPECT_EQ(LocalIngestService::isoDate(sys_days{year{1999} / 12 / 31}), "1999-12-31");
}

}  // namespace
}  // namespace quillary
