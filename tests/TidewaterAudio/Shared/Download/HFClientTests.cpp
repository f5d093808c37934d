#include "TidewaterAudio/Shared/Download/HFClient.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "TidewaterAudio/Shared/Download/DownloadError.hpp"

namespace {

using tidewater::HFClient;

platform::http::HttpResponseHead withHeader(const std::string& name, const std::string& value) {
    platform::http::HttpResponseHead head;
    head.status = 200;
    head.headers = {{name, value}};
    return head;
}

TEST(HFClient, NextPageComesFromTheEntryMarkedNext) {
    const struct {
        std::string link;
        std::optional<std::string> next;
    } cases[] = {
        {R"(<https://h/p1>; rel="prev", <https://h/p3>; rel="next")", "https://h/p3"},
        {R"(<https://h/p2>; REL="NEXT")", "https://h/p2"},
        {R"(<https://h/p2>; rel="last next")", "https://h/p2"},
        {R"(<https://h/p2>; rel="last")", std::nullopt},
        {R"(<not a url>; rel="next")", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HFClient::nextPageURL(withHeader("Link", c.link)), c.next) << c.link;
    EXPECT_FALSE(HFClient::nextPageURL(platform::http::HttpResponseHead{}));
}

TEST(HFClient, RetryAfterInSecondsOrAsADate) {
    const auto now = std::chrono::system_clock::from_time_t(1700000000);  // Tue, 14 Nov 2023 22:13:20 GMT
    EXPECT_EQ(HFClient::retryAfter(withHeader("Retry-After", "120"), now), 120);
    EXPECT_EQ(HFClient::retryAfter(withHeader("Retry-After", "-5"), now), 0);
    EXPECT_EQ(HFClient::retryAfter(withHeader("Retry-After", "Tue, 14 Nov 2023 22:14:50 GMT"), now), 90);
    EXPECT_EQ(HFClient::retryAfter(withHeader("Retry-After", "Tue, 14 Nov 2023 22:00:00 GMT"), now), 0);
    EXPECT_FALSE(HFClient::retryAfter(withHeader("Retry-After", "later"), now));
    EXPECT_FALSE(HFClient::retryAfter(platform::http::HttpResponseHead{}, now));
}

TEST(HFClient, HTMLIsRecognisedBeforeJSONIsRead) {
    EXPECT_TRUE(HFClient::looksLikeHTML("\n  <!DOCTYPE HTML><html>"));
    EXPECT_TRUE(HFClient::looksLikeHTML("<?xml version=\"1.0\"?>"));
    EXPECT_FALSE(HFClient::looksLikeHTML("[{\"path\": \"a\"}]"));
    EXPECT_THROW(HFClient::validateJSONResponse(" <!DOCTYPE html><p>busy</p>", "x"), tidewater::DownloadError);
    EXPECT_NO_THROW(HFClient::validateJSONResponse("\xff\xfe[not json", "x"));
    EXPECT_NO_THROW(HFClient::validateJSONResponse("[]", "x"));
}

TEST(HFClient, TheFirstTokenVariableSetWins) {
    ::setenv("HUGGINGFACEHUB_API_TOKEN", "third", 1);
    EXPECT_EQ(HFClient::huggingFaceToken(), "third");
    ::setenv("HF_TOKEN", "", 1);
    ::setenv("HUGGING_FACE_HUB_TOKEN", "second", 1);
    EXPECT_EQ(HFClient::huggingFaceToken(), "");
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"}) ::unsetenv(name);
    EXPECT_FALSE(HFClient::huggingFaceToken());
}

}  // namespace
