#include "QuillaryCore/Instagram/InstagramURLResolver.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryCore/Instagram/InstagramCredentialMaterializer.hpp"
#include "QuillaryCore/Instagram/InstagramRateState.hpp"
#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
namespace fs = std::filesystem;
using std::chrono::seconds;
using TimePoint = InstagramURLResolver::TimePoint;

namespace {

const char* kCookieSecret = "SECRET-SESSION-42";
const char* kFreshURL = "https://cdn.example/fresh.mp4?oe=7000AAAA";
const char* kDumpWithFile = R"([[2, {"shortcode": "AbC_1"}],
  [3, "https://cdn.example/fresh.mp4?oe=7000AAAA", {"shortcode": "AbC_1"}],
  [3, "https://cdn.example/second.jpg", {}]])";

TimePoint at(std::int64_t secondsSince1970) { return TimePoint(seconds(secondsSince1970)); }

// Cookie folders the materializer left in the default scratch folder.
std::vector<fs::path> leftoverCookieFolders() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(InstagramCredentialMaterializer::defaultScratchDir())) {
        if (entry.path().filename().string().starts_with("quillary-ig-cookies")) found.push_back(entry.path());
    }
    return found;
}

bool anyLogLineMentions(const std::string& text) {
    for (const auto& line : LogStore::shared().snapshot()) {
        if (line.formatted().find(text) != std::string::npos) return true;
    }
    return false;
}

class InstagramRefreshTest : public statetest::StateStoreTest {
protected:
    void addPrimary(const std::string& id) {
        InstagramAccount account;
        account.accountId = id;
        AccountPool::add(account, store);
        AccountPool::setCredsSpec(id, "harvested", std::nullopt, "Agent/1", store);
        std::string cookies = "# Netscape HTTP Cookie File\n.instagram.com\tTRUE\t/\tTRUE\t0\tsessionid\t" +
                              std::string(kCookieSecret) + "\n";
        keychain.set(SecretBytes(cookies.begin(), cookies.end()), "ig_cookies_" + id);
    }

    // A reelpull that keeps a copy of the cookie file it was given, then
    // prints `stdoutText` and exits with `exitCode`.
    void installReelpull(const std::string& stdoutText, int exitCode = 0, const std::string& stderrText = "") {
        testsupport::writeFile(tools.folder() / "out.txt", stdoutText);
        testsupport::writeFile(tools.folder() / "err.txt", stderrText);
        tools.install("reelpull", "prev=''\nfor a in \"$@\"; do\n  if [ \"$prev\" = --cookies ]; then cp \"$a\" '" +
                                      seenCookies().string() + "'; fi\n  prev=\"$a\"\ndone\ncat '" +
                                      (tools.folder() / "out.txt").string() + "'\ncat '" +
                                      (tools.folder() / "err.txt").string() + "' >&2\nexit " +
                                      std::to_string(exitCode));
    }
    fs::path seenCookies() const { return tools.folder() / "seen-cookies.txt"; }

    Episode instagramEpisode(std::optional<std::string> shortcode) {
        Episode episode = makeEpisode("ig:post");
        episode.igShortcode = std::move(shortcode);
        episode.mp3Url = "https://cdn.example/stale.mp4?oe=10";
        return episode;
    }

    std::optional<std::string> refresh(const Episode& episode) {
        return InstagramURLResolver::freshURLForEpisode(episode, store, keychain, now, tools.manager(), Subprocess{});
    }

    std::int64_t requestsToday(const std::string& id) { return InstagramRateState::requestsToday(id, now, store); }

    InMemoryKeychainStore keychain;
    testsupport::FakeTools tools;
    TimePoint now = at(1'714'564'800);  // 2024-05-01T12:00:00Z
};

}  // namespace

TEST(InstagramURLResolver, ExpiryComesFromTheFirstHexOeItem) {
    struct Case {
        const char* url;
        std::optional<std::int64_t> expiry;
    };
    const Case cases[] = {
        {"https://cdn.example/v.mp4?_nc_ht=x&oe=6650a1b2&_nc_sid=y", 0x6650a1b2},
        {"https://cdn.example/v.mp4?oe=6650A1B2", 0x6650a1b2},
        {"https://cdn.example/v.mp4?oe=10&oe=20", 0x10},
        {"https://cdn.example/v.mp4?oe=+1f", 0x1f},
        {"https://cdn.example/v.mp4?oe=-1", -1},
        {"https://cdn.example/v.mp4?OE=6650a1b2", std::nullopt},
        {"https://cdn.example/v.mp4?oe=", std::nullopt},
        {"https://cdn.example/v.mp4?oe&oe=10", std::nullopt},
        {"https://cdn.example/v.mp4?oe=6650g1b2", std::nullopt},
        {"https://cdn.example/v.mp4?oe=0x10", std::nullopt},
        {"https://cdn.example/v.mp4?oe=+-10", std::nullopt},
        {"https://cdn.example/v.mp4?oe=8000000000000000", std::nullopt},
        {"https://cdn.example/v.mp4", std::nullopt},
        {"not a url ?oe=10", std::nullopt},
    };
    for (const Case& c : cases) {
        auto expiry = InstagramURLResolver::expiryDate(c.url);
        if (c.expiry) {
            EXPECT_EQ(expiry, at(*c.expiry)) << c.url;
        } else {
            EXPECT_EQ(expiry, std::nullopt) << c.url;
            // An unknown expiry never reads as stale, however late it is.
            EXPECT_FALSE(InstagramURLResolver::looksExpired(c.url, TimePoint::max())) << c.url;
        }
    }
}

TEST(InstagramURLResolver, ExpiredOnlyStrictlyAfterTheExpiry) {
    const std::string url = "https://cdn.example/v.mp4?oe=6650a1b2";
    EXPECT_FALSE(InstagramURLResolver::looksExpired(url, at(0x6650a1b2)));
    EXPECT_TRUE(InstagramURLResolver::looksExpired(url, at(0x6650a1b2 + 1)));
    EXPECT_FALSE(InstagramURLResolver::looksExpired(url, at(0x6650a1b2 - 1)));
}

TEST(InstagramURLResolver, FarOffExpiriesDoNotOverflowTheClock) {
    EXPECT_EQ(InstagramURLResolver::expiryDate("https://cdn.example/v?oe=7fffffffffffffff"), TimePoint::max());
    EXPECT_EQ(InstagramURLResolver::expiryDate("https://cdn.example/v?oe=-8000000000000000"), TimePoint::min());
    EXPECT_FALSE(InstagramURLResolver::looksExpired("https://cdn.example/v?oe=7fffffffffffffff", at(2'000'000'000)));
    EXPECT_TRUE(InstagramURLResolver::looksExpired("https://cdn.example/v?oe=-8000000000000000", at(0)));
}

TEST(InstagramURLResolver, A403AlwaysAsksForAFreshLink) {
    const std::string future = "https://cdn.example/v.mp4?oe=7fffffff";
    const std::string past = "https://cdn.example/v.mp4?oe=10";
    const TimePoint now = at(1'714'564'800);
    EXPECT_TRUE(InstagramURLResolver::shouldReResolve(future, 403, now));
    EXPECT_FALSE(InstagramURLResolver::shouldReResolve(future, 404, now));
    EXPECT_FALSE(InstagramURLResolver::shouldReResolve(future, std::nullopt, now));
    EXPECT_TRUE(InstagramURLResolver::shouldReResolve(past, 404, now));
    EXPECT_TRUE(InstagramURLResolver::shouldReResolve(past, std::nullopt, now));
}

TEST(InstagramURLResolver, SinglePostArguments) {
    EXPECT_EQ(InstagramURLResolver::buildSinglePostArguments("AbC_1-x", fs::path("/tmp/c.txt"), "firefox", "Agent/1"),
              (std::vector<std::string>{"--ignore-config", "--dump-json", "--range", "1-1", "-o", "user-agent=Agent/1",
                                        "--cookies", "/tmp/c.txt", "--", "https://www.instagram.com/p/AbC_1-x/"}));
    EXPECT_EQ(InstagramURLResolver::buildSinglePostArguments("AbC", std::nullopt, "firefox", ""),
              (std::vector<std::string>{"--ignore-config", "--dump-json", "--range", "1-1", "-o", "user-agent=",
                                        "--cookies-from-browser", "firefox", "--",
                                        "https://www.instagram.com/p/AbC/"}));
    EXPECT_EQ(InstagramURLResolver::buildSinglePostArguments("AbC", std::nullopt, std::nullopt, std::nullopt),
              (std::vector<std::string>{"--ignore-config", "--dump-json", "--range", "1-1", "--",
                                        "https://www.instagram.com/p/AbC/"}));
}

TEST(InstagramURLResolver, OnlyShortcodesReachThePostURL) {
    const std::string shortcodes[] = {"", "../x", "a/b", "a?b=1", "a b", "a.b", std::string(31, 'a')};
    for (const std::string& shortcode : shortcodes) {
        EXPECT_THROW(
            InstagramURLResolver::buildSinglePostArguments(shortcode, std::nullopt, std::nullopt, std::nullopt),
            InstagramURLError)
            << shortcode;
    }
}

TEST(InstagramURLResolver, FreshURLIsTheFirstFileEntry) {
    EXPECT_EQ(InstagramURLResolver::parseFreshURL(kDumpWithFile), kFreshURL);
    EXPECT_EQ(InstagramURLResolver::parseFreshURL("[]"), std::nullopt);
    EXPECT_EQ(InstagramURLResolver::parseFreshURL(R"([[2, {"shortcode": "AbC"}], [-1, {}]])"), std::nullopt);
    EXPECT_EQ(InstagramURLResolver::parseFreshURL("Login required"), std::nullopt);
    EXPECT_EQ(InstagramURLResolver::parseFreshURL(R"({"url": "x"})"), std::nullopt);
}

TEST(InstagramURLResolver, ResolveWithoutTheDownloaderThrows) {
    testsupport::FakeTools tools;
    try {
        InstagramURLResolver::resolve("AbC", std::nullopt, std::nullopt, std::nullopt, tools.manager(), Subprocess{});
        FAIL() << "no error";
    } catch (const InstagramURLResolverError& error) {
        EXPECT_EQ(error, InstagramURLResolverError::binaryNotFound());
    }
}

TEST_F(InstagramRefreshTest, RefreshRunsThePostWithTheMaterializedCookies) {
    addPrimary("acct1");
    installReelpull(kDumpWithFile);

    EXPECT_EQ(refresh(instagramEpisode("AbC_1")), kFreshURL);

    auto runs = tools.runs("reelpull");
    ASSERT_EQ(runs.size(), 1u);
    const auto& argv = runs[0];
    ASSERT_EQ(argv.size(), 10u);
    const fs::path cookies = argv[7];
    EXPECT_EQ(argv, (std::vector<std::string>{"--ignore-config", "--dump-json", "--range", "1-1", "-o",
                                              "user-agent=Agent/1", "--cookies", cookies.string(), "--",
                                              "https://www.instagram.com/p/AbC_1/"}));
    EXPECT_NE(testsupport::readFile(seenCookies()).find(kCookieSecret), std::string::npos);
    EXPECT_FALSE(fs::exists(cookies));
    EXPECT_FALSE(fs::exists(cookies.parent_path()));
    EXPECT_TRUE(leftoverCookieFolders().empty());

    EXPECT_EQ(requestsToday("acct1"), 1);
    auto line = statetest::lastLogLine("IG re-resolve: minted fresh CDN URL");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->component, "Instagram");
    EXPECT_EQ(line->context, (LogContext{{"guid", "ig:post"}, {"shortcode", "AbC_1"}, {"refreshed", "true"}}));
    EXPECT_FALSE(anyLogLineMentions(kCookieSecret));
    // The episode row is the pipeline's to update.
}

TEST_F(InstagramRefreshTest, ARunWithoutFileEntryStillCountsTheRequest) {
    addPrimary("acct1");
    installReelpull(R"([[2, {"shortcode": "AbC"}], [-1, {"error": "gone"}]])");

    EXPECT_EQ(refresh(instagramEpisode("AbC")), std::nullopt);

    EXPECT_EQ(requestsToday("acct1"), 1);
    auto line = statetest::lastLogLine("IG re-resolve: minted fresh CDN URL");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->context.back(), (std::pair<std::string, std::string>{"refreshed", "false"}));
    EXPECT_TRUE(leftoverCookieFolders().empty());
}

TEST_F(InstagramRefreshTest, AFailedRunThrowsCountsNothingAndLeavesNoCookies) {
    addPrimary("acct1");
    installReelpull("", 1, "HTTP 401: login required");

    try {
        refresh(instagramEpisode("AbC"));
        FAIL() << "no error";
    } catch (const InstagramURLResolverError& error) {
        EXPECT_EQ(error, InstagramURLResolverError::subprocessFailed(1, "HTTP 401: login required"));
    }

    EXPECT_TRUE(fs::exists(seenCookies()));
    EXPECT_TRUE(leftoverCookieFolders().empty());
    EXPECT_EQ(requestsToday("acct1"), 0);
}

TEST_F(InstagramRefreshTest, NoShortcodeReturnsNoneWithoutReadingThePool) {
    installReelpull(kDumpWithFile);
    // Any read of the pool would now throw.
    sql("DROP TABLE instagram_account_pool");

    EXPECT_EQ(refresh(instagramEpisode(std::nullopt)), std::nullopt);
    EXPECT_EQ(refresh(instagramEpisode("")), std::nullopt);
    EXPECT_THROW(refresh(instagramEpisode("AbC")), std::exception);

    EXPECT_TRUE(tools.runs("reelpull").empty());
}

TEST_F(InstagramRefreshTest, NoActivePrimaryWarnsAndReturnsNone) {
    installReelpull(kDumpWithFile);
    InstagramAccount inactive;
    inactive.accountId = "acct1";
    inactive.isActive = false;
    AccountPool::add(inactive, store);

    EXPECT_EQ(refresh(instagramEpisode("AbC")), std::nullopt);

    auto line = statetest::lastLogLine("IG re-resolve: no active primary account — cannot refresh CDN URL");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, LogLevel::warn);
    EXPECT_EQ(line->context, (LogContext{{"guid", "ig:post"}, {"shortcode", "AbC"}}));
    EXPECT_TRUE(tools.runs("reelpull").empty());
}

TEST_F(InstagramRefreshTest, AStoredShortcodeOfTheWrongShapeIsRefusedBeforeAnyRun) {
    addPrimary("acct1");
    installReelpull(kDumpWithFile);

    EXPECT_THROW(refresh(instagramEpisode("x/../y")), InstagramURLError);

    EXPECT_TRUE(tools.runs("reelpull").empty());
    EXPECT_EQ(requestsToday("acct1"), 0);
    EXPECT_TRUE(leftoverCookieFolders().empty());
}

TEST_F(InstagramRefreshTest, AFailedRequestCountIsLoggedAndTheURLStillReturned) {
    addPrimary("acct1");
    installReelpull(kDumpWithFile);
    sql("DROP TABLE instagram_rate_state");

    EXPECT_EQ(refresh(instagramEpisode("AbC")), kFreshURL);

    auto line = statetest::lastLogLine("IG re-resolve: rate-state spend failed (budget may under-count)");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, LogLevel::error);
    EXPECT_EQ(line->context.front(), (std::pair<std::string, std::string>{"guid", "ig:post"}));
    EXPECT_TRUE(leftoverCookieFolders().empty());
}
