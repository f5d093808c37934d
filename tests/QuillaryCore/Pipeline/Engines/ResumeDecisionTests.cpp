#include "QuillaryCore/Pipeline/Engines/ResumeDecision.hpp"

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;

namespace {

Validator etagOnly(const char* tag) { return {tag, std::nullopt}; }
Validator dateOnly(const char* date) { return {std::nullopt, date}; }

}  // namespace

TEST(ResumeDecision, FollowsItsRulesInOrder) {
    const Validator both{"\"A\"", "Mon, 01 Jan 2024 00:00:00 GMT"};
    const Validator otherEtagSameDate{"\"B\"", "Mon, 01 Jan 2024 00:00:00 GMT"};
    struct Case {
        std::int64_t part;
        int status;
        std::optional<Validator> server;
        std::optional<Validator> stored;
        std::optional<std::int64_t> expected;
        ResumeAction result;
    };
    const Case cases[] = {
        {0, 206, std::nullopt, std::nullopt, std::nullopt, ResumeAction::appendFrom(0)},
        {500, 206, both, std::nullopt, 1000, ResumeAction::appendFrom(500)},
        {500, 206, std::nullopt, Validator{}, std::nullopt, ResumeAction::restart()},
        {500, 206, both, Validator{}, std::nullopt, ResumeAction::restart()},
        {500, 206, otherEtagSameDate, both, std::nullopt, ResumeAction::restart()},
        {500, 206, dateOnly("D"), etagOnly("\"A\""), std::nullopt, ResumeAction::restart()},
        {500, 206, both, both, 1000, ResumeAction::appendFrom(500)},
        {500, 206, dateOnly("D"), dateOnly("D"), std::nullopt, ResumeAction::appendFrom(500)},
        {1500, 206, both, both, 1000, ResumeAction::restart()},
        {500, 200, both, both, 1000, ResumeAction::restart()},
        {1000, 416, std::nullopt, std::nullopt, 1000, ResumeAction::finalizeAlreadyComplete()},
        {1000, 416, std::nullopt, std::nullopt, std::nullopt, ResumeAction::restart()},
        {1000, 416, std::nullopt, std::nullopt, 2000, ResumeAction::restart()},
        {0, 304, std::nullopt, std::nullopt, std::nullopt, ResumeAction::restart()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resumeDecision(c.part, c.status, c.server, c.stored, c.expected), c.result)
            << "part " << c.part << " status " << c.status;
    }
    EXPECT_FALSE(Validator{}.matches(Validator{}));
}

TEST(DownloadMeta, EncodesOnlyWhatIsKnownAndReadsLeniently) {
    DownloadMeta meta{"https://example.com/a.mp3", dateOnly("Tue, 02 Jan 2024 10:00:00 GMT"), std::nullopt};
    EXPECT_EQ(meta.encoded(),
              R"({"url":"https://example.com/a.mp3","validator":{"lastModified":"Tue, 02 Jan 2024 10:00:00 GMT"}})");
    EXPECT_EQ(DownloadMeta::decoded(meta.encoded()), meta);

    auto extra = DownloadMeta::decoded(R"({"url":"u","validator":{"etag":"\"x\""},"expectedLength":42,"more":1})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->validator.etag, "\"x\"");
    EXPECT_EQ(extra->expectedLength, 42);
    EXPECT_FALSE(DownloadMeta::decoded(R"({"url":"u"})"));
    EXPECT_FALSE(DownloadMeta::decoded("not json"));

    testsupport::TempDir dir;
    EXPECT_FALSE(DownloadMeta::read(dir / "missing.meta"));
    ASSERT_TRUE(meta.writeAtomically(dir / "a.mp3.part.meta"));
    EXPECT_EQ(DownloadMeta::read(dir / "a.mp3.part.meta"), meta);
}
