#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuillaryCore/Ingest/FeedBackoff.hpp"
#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryCore/Instagram/InstagramRateState.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/Pipeline/InstagramPollError.hpp"
#include "QuillaryCore/Instagram/RealReelpullClient.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/QuillaryCore/Instagram/MockReelpullClient.hpp"
#include "tests/QuillaryCore/Pipeline/PollError.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
using namespace std::chrono;

namespace {

const char* const kAccount = "acct1";
const char* const kStoredCookies = "# Netscape HTTP Cookie File\n.instagram.com\tTRUE\t/\tTRUE\t0\tsessionid\told\n";
const char* const kRotatedCookies = "# Netscape HTTP Cookie File\n.instagram.com\tTRUE\t/\tTRUE\t0\tsessionid\tnew\n";

const char* const kDump = R"([
  [2, {"shortcode": "post"}],
  [3, "https://cdn.example/new.jpg", {"shortcode": "NewPost", "description": "Fresh", "filename": "a",
       "extension": "jpg", "date": "2024-05-02T09:00:00", "typename": "GraphImage"}],
  [3, "https://cdn.example/old.jpg", {"shortcode": "OldPost", "description": "Older", "filename": "b",
       "extension": "jpg", "date": "2024-05-01T09:00:00", "typename": "GraphImage"}]
])";

// Rewrites the cookie file it was given, as the downloader does when the
// site hands out fresh cookies.
std::string rotatingReelpullScript(const std::string& dumpPath) {
    return "prev=''; for a in \"$@\"; do if [ \"$prev\" = --cookies ]; then printf '%s' '" +
           std::string(kRotatedCookies) + "' > \"$a\"; fi; prev=\"$a\"; done\ncat '" + dumpPath + "'";
}

using testsupport::pollError;

// The InstagramPollError inside fetchFailed, or none.
std::optional<InstagramPollError> accountRefusal(const FeedIngestorError& error) {
    if (error.kind() != FeedIngestorError::Kind::fetchFailed) return std::nullopt;
    try {
        std::rethrow_exception(error.underlying());
    } catch (const InstagramPollError& refusal) {
        return refusal;
    } catch (...) {
        // Any other underlying error is no account refusal.
    }
    return std::nullopt;
}

ReelpullItem item(const std::string& shortcode, std::optional<system_clock::time_point> time) {
    ReelpullItem result;
    result.url = "https://cdn.example/" + shortcode + ".jpg";
    result.filename = shortcode + ".jpg";
    result.shortcode = shortcode;
    result.caption = "Caption " + shortcode;
    result.timestamp = time;
    result.mediaType = "image";
    return result;
}

class FeedIngestorInstagramTest : public statetest::StateStoreTest {
protected:
    FeedIngestorInstagramTest() {
        const std::string cookies = kStoredCookies;
        keychain->set(SecretBytes(cookies.begin(), cookies.end()), "ig_cookies_acct1");
    }

    void addAccount(std::int64_t position = 0) {
        InstagramAccount account;
        account.accountId = kAccount;
        account.poolPosition = position;
        AccountPool::add(account, store);
    }

    FeedIngestor ingestor(FeedIngestor::IgClientFactory factory) const {
        return FeedIngestor(50, YouTubeResolver(tools.manager(), {}, testsupport::offlineLoopbackSession()),
                            std::nullopt, keychain, std::move(factory));
    }

    FeedIngestor::IgClientFactory fakeReelpullFactory() const {
        return [this](const std::optional<std::filesystem::path>& cookies, const std::optional<std::string>& browser,
                      const std::optional<std::string>& agent, const std::string& range) {
            return std::make_shared<RealReelpullClient>(tools.manager(), Subprocess(), cookies, browser, agent, range);
        };
    }

    FeedIngestor::IgClientFactory mockFactory(std::vector<ReelpullItem> items) const {
        return [items](const std::optional<std::filesystem::path>&, const std::optional<std::string>&,
                       const std::optional<std::string>&, const std::string&) {
            return std::make_shared<MockReelpullClient>(items);
        };
    }

    static Show profile(const std::string& rss = "https://www.instagram.com/some.user/") {
        Show show;
        show.slug = "some-user";
        show.title = "Some User";
        show.rss = rss;
        show.source = "instagram";
        return show;
    }

    PollResult poll(const FeedIngestor& feedIngestor, const Show& show = profile()) {
        return feedIngestor.poll(show, store, EpisodeStatus::pending, false);
    }

    // Private cookie folders left in the temporary folder.
    static std::vector<std::filesystem::path> cookieFolders() {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
            if (entry.path().filename().string().starts_with("quillary-ig-cookies")) found.push_back(entry.path());
        }
        return found;
    }

    std::string keychainText() const {
        auto bytes = keychain->get("ig_cookies_acct1");
        return bytes ? std::string(bytes->begin(), bytes->end()) : "";
    }

    std::shared_ptr<InMemoryKeychainStore> keychain = std::make_shared<InMemoryKeychainStore>();
    testsupport::FakeTools tools;
};

TEST_F(FeedIngestorInstagramTest, PollThroughTheDownloaderStoresPostsCursorBudgetAndRotatedCookies) {
    addAccount();
    testsupport::writeFile(tools.folder() / "dump.json", kDump);
    tools.install("reelpull", rotatingReelpullScript((tools.folder() / "dump.json").string()));

    const PollResult result = poll(ingestor(fakeReelpullFactory()));

    ASSERT_EQ(result.episodes.size(), 2u);
    EXPECT_EQ(result.episodes[0].guid, "ig:NewPost");
    EXPECT_EQ(result.episodes[1].guid, "ig:OldPost");
    EXPECT_FALSE(result.channelMeta);
    EXPECT_EQ(store.episodes().episode("ig:NewPost")->pubDate, "2024-05-02T09:00:00Z");
    EXPECT_EQ(store.instagram().instagramCursor("some-user")->lastShortcodeSeen, "NewPost");
    EXPECT_EQ(InstagramRateState::requestsToday(kAccount, system_clock::now(), store), 1);
    EXPECT_EQ(AccountPool::activePrimary(store)->followedProfiles, std::vector<std::string>{"some.user"});
    EXPECT_EQ(keychainText(), kRotatedCookies);
    EXPECT_TRUE(cookieFolders().empty());

    const auto runs = tools.runs("reelpull");
    ASSERT_EQ(runs.size(), 1u);
    const auto& argv = runs[0];
    ASSERT_GE(argv.size(), 2u);
    EXPECT_EQ(argv[argv.size() - 2], "--");
    EXPECT_EQ(argv.back(), "https://www.instagram.com/some.user/");
    EXPECT_NE(std::find(argv.begin(), argv.end(), "1-40"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--cookies"), argv.end());

    EXPECT_TRUE(poll(ingestor(fakeReelpullFactory())).episodes.empty());
}

TEST_F(FeedIngestorInstagramTest, LoginRequiredPausesTheAccountAndTheNextPollIsRefused) {
    addAccount();
    tools.installPrinting("reelpull", "", 1, "ERROR: login required to access this profile");

    auto failed = pollError([&] { poll(ingestor(fakeReelpullFactory())); });
    EXPECT_EQ(failed.kind(), FeedIngestorError::Kind::fetchFailed);
    EXPECT_FALSE(accountRefusal(failed));
    EXPECT_EQ(AccountPool::activePrimary(store)->healthStatus, AccountHealthStatus::reauthNeeded);
    EXPECT_EQ(AccountPool::activePrimary(store)->failedAttempts, 1);
    EXPECT_TRUE(InstagramRateState::isChallengePaused(kAccount, store));
    EXPECT_EQ(store.meta().metaValue(std::string(FeedBackoff::failCountPrefix) + "some-user"), "1");
    EXPECT_TRUE(cookieFolders().empty());

    auto refused = accountRefusal(pollError([&] { poll(ingestor(fakeReelpullFactory())); }));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), InstagramPollError::Kind::rateLimited);
    EXPECT_EQ(refused->reason(), "challenge_paused");
    EXPECT_EQ(refused->accountId(), kAccount);
    EXPECT_EQ(tools.runs("reelpull").size(), 1u);
    EXPECT_EQ(store.meta().metaValue(std::string(FeedBackoff::failCountPrefix) + "some-user"), "1");
}

TEST_F(FeedIngestorInstagramTest, AFollowedTextThatIsNoHandleLeavesTheAccountAlone) {
    addAccount();
    tools.installPrinting("reelpull", "[]");

    // The refusal quotes the followed text, whose "401" must not read as a
    // sign-in failure that pauses the account.
    const Show postLink = profile("https://www.instagram.com/p/Ab401x/");
    auto failed = pollError([&] { poll(ingestor(fakeReelpullFactory()), postLink); });

    EXPECT_EQ(failed.kind(), FeedIngestorError::Kind::fetchFailed);
    EXPECT_TRUE(tools.runs("reelpull").empty());
    const auto account = AccountPool::activePrimary(store);
    EXPECT_EQ(account->healthStatus, AccountHealthStatus::ok);
    EXPECT_EQ(account->failedAttempts, 0);
    EXPECT_FALSE(account->lastHealthCheckAt);
    EXPECT_FALSE(InstagramRateState::isChallengePaused(kAccount, store));
    EXPECT_EQ(store.meta().metaValue(std::string(FeedBackoff::failCountPrefix) + "some-user"), "1");
    EXPECT_TRUE(cookieFolders().empty());
}

TEST_F(FeedIngestorInstagramTest, AnAccountWithoutCookiesPollsUnauthenticated) {
    addAccount();
    keychain->remove("ig_cookies_acct1");
    bool gotCredentials = true;
    auto factory = [&](const std::optional<std::filesystem::path>& cookies, const std::optional<std::string>& browser,
                       const std::optional<std::string>&, const std::string&) {
        gotCredentials = cookies.has_value() || browser.has_value();
        return std::make_shared<MockReelpullClient>(std::vector<ReelpullItem>{item("A", system_clock::now())});
    };

    EXPECT_EQ(poll(ingestor(factory)).episodes.size(), 1u);
    EXPECT_FALSE(gotCredentials);
    EXPECT_TRUE(statetest::logged("Instagram poll — no stored cookie blob for account (unauthenticated attempt)",
                                  "FeedIngestor"));
}

TEST_F(FeedIngestorInstagramTest, AFailingEpisodeWriteEndsThePollWithTheDatabaseError) {
    addAccount();
    sql("CREATE TRIGGER refuse_posts BEFORE INSERT ON episodes BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    testsupport::writeFile(tools.folder() / "dump.json", kDump);
    tools.install("reelpull", "cat '" + (tools.folder() / "dump.json").string() + "'");

    bool unwrapped = false;
    try {
        poll(ingestor(fakeReelpullFactory()));
    } catch (const FeedIngestorError&) {
        // Wrapped, as it should be.
    } catch (const std::exception&) {
        unwrapped = true;
    }
    EXPECT_TRUE(unwrapped);
    EXPECT_FALSE(store.meta().metaValue(std::string(FeedBackoff::failCountPrefix) + "some-user"));
    EXPECT_FALSE(store.instagram().instagramCursor("some-user"));
    EXPECT_EQ(InstagramRateState::requestsToday(kAccount, system_clock::now(), store), 0);
    EXPECT_TRUE(cookieFolders().empty());
}

TEST_F(FeedIngestorInstagramTest, AccountRefusalsLeaveTheBackoffAlone) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        InstagramPollError::Kind kind;
        const char* reason;
    };
    const Case cases[] = {
        {"empty pool", [] {}, InstagramPollError::Kind::noActiveAccount, ""},
        {"backup only", [this] { addAccount(1); }, InstagramPollError::Kind::noActiveAccount, ""},
        {"cooling down",
         [this] {
             addAccount();
             InstagramRateState::setCooldown(kAccount, system_clock::now() + minutes(10), store);
         },
         InstagramPollError::Kind::rateLimited, "cooldown"},
    };
    for (const Case& testCase : cases) {
        sql("DELETE FROM instagram_account_pool");
        sql("DELETE FROM instagram_rate_state");
        testCase.arrange();
        auto refused = accountRefusal(pollError([&] { poll(ingestor(mockFactory({item("A", std::nullopt)}))); }));
        ASSERT_TRUE(refused) << testCase.name;
        EXPECT_EQ(refused->kind(), testCase.kind) << testCase.name;
        EXPECT_EQ(refused->reason(), testCase.reason) << testCase.name;
        EXPECT_FALSE(store.meta().metaValue(std::string(FeedBackoff::failCountPrefix) + "some-user")) << testCase.name;
        EXPECT_FALSE(store.episodes().episode("ig:A")) << testCase.name;
    }
}

TEST_F(FeedIngestorInstagramTest, RequestsAreChargedPerTwelveNewItems) {
    addAccount();
    std::vector<ReelpullItem> many;
    for (int index = 0; index < 25; ++index) many.push_back(item("P" + std::to_string(index), system_clock::now()));
    poll(ingestor(mockFactory(many)));
    EXPECT_EQ(InstagramRateState::requestsToday(kAccount, system_clock::now(), store), 3);

    // Nothing new still costs one request and moves the cursor.
    sql("DELETE FROM instagram_rate_state");
    EXPECT_TRUE(poll(ingestor(mockFactory(many))).episodes.empty());
    EXPECT_EQ(InstagramRateState::requestsToday(kAccount, system_clock::now(), store), 1);
    EXPECT_EQ(AccountPool::activePrimary(store)->healthStatus, AccountHealthStatus::ok);
}

TEST_F(FeedIngestorInstagramTest, PostWithoutTimeIsDatedNowAndBareHandlesAreNormalised) {
    addAccount();
    const auto before = floor<seconds>(system_clock::now());
    poll(ingestor(mockFactory({item("Undated", std::nullopt)})), profile("  @Some.User "));
    auto stored = TimeText::parse(store.episodes().episode("ig:Undated")->pubDate);
    ASSERT_TRUE(stored);
    EXPECT_GE(*stored, before);
    EXPECT_EQ(FeedIngestor::instagramHandle(profile("  @Some.User ")), "some.user");
    EXPECT_EQ(FeedIngestor::instagramHandle(profile("https://www.instagram.com/stories/Other_One/")), "other_one");
}

}  // namespace
