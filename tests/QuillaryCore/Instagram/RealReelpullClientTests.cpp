#include "QuillaryCore/Instagram/RealReelpullClient.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryCore/Sources/FeedDate.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"

using namespace quillary;

namespace {

const char* kDump = R"([
  [2, {"shortcode": "post"}],
  [3, "https://cdn.example/a.jpg", {"shortcode": "AbC", "description": "Caption", "filename": "photo",
       "extension": "jpg", "date": "2024-05-01T12:00:00", "typename": 5, "__typename": "GraphImage"}],
  [3, "https://cdn.example/b.mp4", {"filename": "clip", "extension": "", "date": "2024-05-01T12:00:00+02:00",
       "typename": "XDTGraphReel"}],
  [3, "https://cdn.example/c", {}],
  [3, "https://cdn.example/d", {"extension": "jpg", "typename": "GraphSidecar", "date": "2024-05-01T12:00:00.5Z"}],
  [3, 7, {}],
  [3, "https://cdn.example/short"],
  [6, "https://www.instagram.com/p/x/", {}],
  [-1, {"error": "x"}],
  []
])";

ReelpullClientError::Kind parseFailure(const std::string& output, std::string* message = nullptr) {
    try {
        RealReelpullClient::parse(output);
    } catch (const ReelpullClientError& error) {
        if (message) *message = error.detail();
        return error.kind();
    }
    ADD_FAILURE() << "no error for " << output;
    return ReelpullClientError::Kind::binaryNotFound;
}

}  // namespace

TEST(RealReelpullClient, ArgumentListsPutTheProfileURLLast) {
    auto args = RealReelpullClient::buildArguments("some.user", std::filesystem::path("/tmp/c.txt"), "firefox", "1-30",
                                                   "Agent/1", InstagramRate::careful);
    EXPECT_EQ(args, (std::vector<std::string>{"--ignore-config", "--dump-json", "--range", "1-30", "--sleep-request",
                                              "10.0-20.0", "-o", "user-agent=Agent/1", "--cookies", "/tmp/c.txt", "--",
                                              "https://www.instagram.com/some.user/"}));
    auto browser = RealReelpullClient::buildArguments("u", std::nullopt, "firefox", "1-1", "", InstagramRate::brisk);
    EXPECT_EQ(browser, (std::vector<std::string>{"--ignore-config", "--dump-json", "--range", "1-1", "--sleep-request",
                                                 "4.0-8.0", "-o", "user-agent=", "--cookies-from-browser", "firefox",
                                                 "--", "https://www.instagram.com/u/"}));
    auto bare = RealReelpullClient::buildArguments("u", std::nullopt, std::nullopt, "1-1", std::nullopt,
                                                   InstagramRate::normal);
    EXPECT_EQ(bare.at(5), "6.0-12.0");
    EXPECT_EQ(bare.at(6), "--");
}

TEST(RealReelpullClient, OnlyHandlesReachTheURL) {
    const std::string profiles[] = {"../accounts", "a/b", "x?y=1", "", "-o", "user name", std::string(31, 'a'),
                                    ".", ".."};
    for (const std::string& profile : profiles) {
        EXPECT_THROW(RealReelpullClient::buildArguments(profile, std::nullopt, std::nullopt, "1-1", std::nullopt,
                                                        InstagramRate::careful),
                     InstagramURLError)
            << profile;
    }
}

TEST(RealReelpullClient, TimeOutsFollowTheRange) {
    EXPECT_EQ(RealReelpullClient::timeoutSeconds("1-1"), 50);
    EXPECT_EQ(RealReelpullClient::timeoutSeconds("1-30"), 630);
    EXPECT_EQ(RealReelpullClient::timeoutSeconds("abc"), 830);
    EXPECT_EQ(RealReelpullClient::upperBound("25"), 25);
    EXPECT_EQ(RealReelpullClient::upperBound("1-"), 1);
    EXPECT_EQ(RealReelpullClient::upperBound(""), 40);
    EXPECT_EQ(RealReelpullClient::upperBound("1- +7 "), 7);
    EXPECT_EQ(RealReelpullClient::upperBound("1-99999999999999999999"), 40);
}

TEST(RealReelpullClient, ReadsFileEntriesOnly) {
    auto items = RealReelpullClient::parse(kDump);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].url, "https://cdn.example/a.jpg");
    EXPECT_EQ(items[0].shortcode, "AbC");
    EXPECT_EQ(items[0].caption, "Caption");
    EXPECT_EQ(items[0].filename, "photo.jpg");
    EXPECT_EQ(items[0].mediaType, "image");
    ASSERT_TRUE(items[0].timestamp);
    EXPECT_EQ(FeedDate::utcText(*items[0].timestamp), "2024-05-01T12:00:00");
    EXPECT_EQ(items[1].filename, "clip");
    EXPECT_EQ(items[1].mediaType, "video");
    EXPECT_EQ(FeedDate::utcText(*items[1].timestamp), "2024-05-01T10:00:00");
    EXPECT_EQ(items[2], (ReelpullItem{"https://cdn.example/c", "", {}, {}, {}, {}}));
    EXPECT_EQ(items[3].filename, ".jpg");
    EXPECT_EQ(items[3].mediaType, std::nullopt);
    EXPECT_EQ(items[3].timestamp, std::nullopt);

    // Years the clock cannot hold read as no date, not as a wrapped-around one.
    for (const char* date : {"0001-01-01T00:00:00", "9999-12-31T23:59:59", "2300-01-01T00:00:00+01:00"}) {
        auto far = RealReelpullClient::parse(std::string(R"([[3, "u", {"date": ")") + date + R"("}]])");
        ASSERT_EQ(far.size(), 1u);
        EXPECT_EQ(far[0].timestamp, std::nullopt) << date;
    }

    EXPECT_TRUE(RealReelpullClient::parse("[]").empty());
    std::string message;
    EXPECT_EQ(parseFailure("{}", &message), ReelpullClientError::Kind::outputParsingFailed);
    EXPECT_EQ(message, "Expected a JSON array of arrays at top level; got something else");
    EXPECT_EQ(parseFailure("[[3, \"u\", {}], {}]"), ReelpullClientError::Kind::outputParsingFailed);
    EXPECT_EQ(parseFailure("plain text"), ReelpullClientError::Kind::outputParsingFailed);
    EXPECT_EQ(parseFailure("[\xff]", &message), ReelpullClientError::Kind::outputParsingFailed);
    EXPECT_EQ(message, "Output is not valid UTF-8");
}

TEST(RealReelpullClient, RunsTheDownloaderAndReportsItsFailures) {
    testsupport::FakeTools tools;
    RealReelpullClient missing(tools.manager(), {}, std::nullopt, std::nullopt, std::nullopt, "1-2");
    try {
        missing.enumerate("someone");
        FAIL();
    } catch (const ReelpullClientError& error) {
        EXPECT_EQ(error.kind(), ReelpullClientError::Kind::binaryNotFound);
    }
    tools.installPrinting("reelpull", kDump);
    RealReelpullClient client(tools.manager(), {}, std::filesystem::path("/tmp/cookies.txt"), std::nullopt, "UA",
                              "1-2");
    EXPECT_EQ(client.enumerate("someone").size(), 4u);
    EXPECT_EQ(tools.runs("reelpull").at(0).back(), "https://www.instagram.com/someone/");
    EXPECT_THROW(client.enumerate("../x"), InstagramURLError);
    EXPECT_EQ(tools.runs("reelpull").size(), 1u);

    tools.installPrinting("reelpull", kDump, 4, "login required");
    try {
        client.enumerate("someone");
        FAIL();
    } catch (const ReelpullClientError& error) {
        EXPECT_EQ(error.kind(), ReelpullClientError::Kind::subprocessFailed);
        EXPECT_EQ(error.exitCode(), 4);
        EXPECT_EQ(error.detail(), "login required");
    }
}
