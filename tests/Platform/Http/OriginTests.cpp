#include <gtest/gtest.h>

#include "Platform/Http/Origin.hpp"

namespace platform::http {
namespace {

TEST(OriginTest, OriginsCompareSchemeHostWithoutCaseAndPort) {
    auto url = [](const char* text) { return *Url::parse(text); };
    EXPECT_TRUE(sameOrigin(url("https://Hub.Example/a"), url("https://hub.example:443/b")));
    EXPECT_FALSE(sameOrigin(url("https://hub.example/a"), url("http://hub.example/a")));
    EXPECT_FALSE(sameOrigin(url("https://hub.example/a"), url("https://cdn.hub.example/a")));
    EXPECT_FALSE(sameOrigin(url("http://127.0.0.1:8080/"), url("http://127.0.0.1:8081/")));
}

TEST(OriginTest, RedirectsAndRedactedAddresses) {
    for (int status : {301, 302, 303, 307, 308}) EXPECT_TRUE(isRedirectStatus(status)) << status;
    for (int status : {200, 304, 305, 400}) EXPECT_FALSE(isRedirectStatus(status)) << status;
    EXPECT_EQ(redactedURL("https://user:secret@hub.example/a/b?token=x#f"), "https://hub.example/a/b");
    EXPECT_EQ(redactedURL("relative/path?q"), "relative/path");
}

}  // namespace
}  // namespace platform::http
