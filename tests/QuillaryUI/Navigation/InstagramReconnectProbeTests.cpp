// The reconnect probe against a real library database and a fake
// downloader script in a temporary tool folder.
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "Platform/Files/FileIO.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryCore/Instagram/CookieHarvester.hpp"
#include "QuillaryCore/Instagram/InstagramRateState.hpp"
#include "QuillaryCore/Instagram/KeychainStore.hpp"
#include "QuillaryUI/Navigation/InstagramReconnectProbe.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

namespace fs = std::filesystem;
using Verdict = InstagramProbeResult;
using Lines = std::vector<std::string>;

class MemoryKeychain : public KeychainStore {
public:
    void set(const SecretBytes& secret, const std::string& account) override { secrets[account] = secret; }
    std::optional<SecretBytes> get(const std::string& account) override {
        const auto found = secrets.find(account);
        if (found == secrets.end()) return std::nullopt;
        return found->second;
    }
    void remove(const std::string& account) override { secrets.erase(account); }
    std::map<std::string, SecretBytes> secrets;
};

struct Probe {
    testsupport::TempDir dir;
    testsupport::FakeTools tools;
    MemoryKeychain keychain;
    fs::path database = dir / "state.sqlite";
    fs::path cookies = dir / "cookies";
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

    explicit Probe(AccountHealthStatus health = AccountHealthStatus::ok, std::int64_t stage = 3) {
        StateStore store(database, true);
        InstagramAccount account;
        account.accountId = "primary";
        account.healthStatus = health;
        account.warmupStage = stage;
        AccountPool::add(account, store);
        const std::string text = "# Netscape HTTP Cookie File\n.instagram.com\tTRUE\t/\tTRUE\t0\tsessionid\tabc\n";
        keychain.set(SecretBytes(text.begin(), text.end()), CookieHarvester::keychainAccount("primary"));
    }

    // The downloader writes down the modes of the cookie file and its folder.
    void installDownloader(const std::string& body) {
        tools.install("reelpull", "for a in \"$@\"; do if [ -f \"$a\" ]; then stat -c '%a' \"$a\" \"$(dirname \"$a\")\" >> '" +
                                      (dir / "modes").string() + "'; fi; done\n" + body);
    }

    InstagramReconnectProbe::Environment environment(std::chrono::seconds limit = std::chrono::seconds(15)) {
        InstagramReconnectProbe::Environment env;
        env.databaseURL = database;
        env.tools = [this] { return tools.manager(); };
        env.keychain = &keychain;
        env.cookieParent = cookies;
        env.timeLimit = limit;
        env.now = [this] { return now; };
        return env;
    }

    Verdict run(const std::string& prefill = "@Someone", std::chrono::seconds limit = std::chrono::seconds(15)) {
        LogStore::shared().clear();
        return InstagramReconnectProbe::run("lost-show", prefill, environment(limit));
    }

    std::int64_t spent() {
        StateStore store(database, true);
        return InstagramRateState::requestsToday("primary", now, store);
    }
    bool cookiesLeft() const { return fs::exists(cookies) && !fs::is_empty(cookies); }
};

TEST(InstagramReconnectProbeTest, TheDownloadersAnswerGivesTheVerdict) {
    struct Case {
        const char* label;
        std::string body;
        std::chrono::seconds limit;
        Verdict verdict;
    };
    using std::chrono::seconds;
    const std::vector<Case> cases{
        {"exists", R"(echo '[[3, "https://cdn.example/a.jpg", {"shortcode": "A"}]]')", seconds(15), Verdict::exists},
        {"gone", "echo 'ERROR: HTTP Error 404: Not Found' >&2; exit 1", seconds(15), Verdict::gone},
        {"login trouble wins over not found", "echo 'ERROR: 401 Unauthorized: profile not found' >&2; exit 1",
         seconds(15), Verdict::indeterminate},
        {"time-out", "sleep 30", seconds(1), Verdict::indeterminate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Probe probe;
        probe.installDownloader(c.body);
        EXPECT_EQ(probe.run("@Someone", c.limit), c.verdict);
        EXPECT_EQ(probe.spent(), 1);
        EXPECT_FALSE(probe.cookiesLeft());
        EXPECT_EQ(platform::files::readFile(probe.dir / "modes"), "600\n700\n");
        const std::string verdict = c.verdict == Verdict::exists ? "exists" : c.verdict == Verdict::gone ? "gone" : "indeterminate";
        EXPECT_EQ(testing::loggedLines("Reconnect"), Lines{"Instagram reconnect probe slug=lost-show verdict=" + verdict});
        ASSERT_EQ(probe.tools.runs("reelpull").size(), 1u);
        EXPECT_EQ(probe.tools.runs("reelpull")[0].back(), "https://www.instagram.com/someone/");
    }
}

TEST(InstagramReconnectProbeTest, AHandleAndAProfileLinkProbeTheSameProfile) {
    EXPECT_EQ(InstagramReconnectProbe::handle("@Some.One"), "some.one");
    EXPECT_EQ(InstagramReconnectProbe::handle("https://www.instagram.com/Some.One/"), "some.one");
    EXPECT_FALSE(InstagramReconnectProbe::handle("https://www.instagram.com/reel/ABC123/"));
    EXPECT_FALSE(InstagramReconnectProbe::handle("https://www.instagram.com/p/ABC123/"));
}

TEST(InstagramReconnectProbeTest, SkipsSpendNothingAndSayWhy) {
    struct Case {
        const char* label;
        AccountHealthStatus health;
        std::int64_t stage;
        std::function<void(Probe&)> setUp;
        std::string prefill;
        std::string logged;
    };
    const auto ok = AccountHealthStatus::ok;
    const std::vector<Case> cases{
        {"needs sign-in", AccountHealthStatus::reauthNeeded, 3, [](Probe&) {}, "@someone",
         "IG reconnect probe skipped — no healthy primary account slug=lost-show"},
        {"budget spent", ok, 0,
         [](Probe& p) {
             StateStore store(p.database, true);
             InstagramRateState::spend("primary", 5, p.now, store);
         },
         "@someone", "IG reconnect probe skipped — daily budget exhausted slug=lost-show account=primary"},
        {"challenge", ok, 3,
         [](Probe& p) {
             StateStore store(p.database, true);
             InstagramRateState::pauseForChallenge("primary", store);
         },
         "@someone", "IG reconnect probe skipped — account rate-paused / in cooldown slug=lost-show account=primary"},
        {"no downloader", ok, 3, [](Probe& p) { fs::remove(p.tools.binDir() / "reelpull"); }, "@someone",
         "IG reconnect probe skipped — reelpull not resolvable slug=lost-show"},
        {"a reel link", ok, 3, [](Probe&) {}, "https://www.instagram.com/reel/ABC123/",
         "IG reconnect probe skipped — unparseable prefill slug=lost-show"},
        {"no database", ok, 3,
         [](Probe& p) {
             p.database = p.dir / "folder.sqlite";
             fs::create_directories(p.database);
         },
         "@someone", "IG reconnect probe skipped — state store unavailable slug=lost-show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Probe probe(c.health, c.stage);
        probe.installDownloader("exit 0");
        c.setUp(probe);
        EXPECT_EQ(probe.run(c.prefill), Verdict::indeterminate);
        EXPECT_EQ(testing::loggedLines("Reconnect"), Lines{c.logged});
        EXPECT_TRUE(probe.tools.runs("reelpull").empty());
    }
}

TEST(InstagramReconnectProbeTest, AFullyWarmedAccountHasNoBudgetToSpendDown) {
    Probe probe(AccountHealthStatus::ok, 3);
    {
        StateStore store(probe.database, true);
        InstagramRateState::spend("primary", 500, probe.now, store);
    }
    probe.installDownloader(R"(echo '[[3, "https://cdn.example/a.jpg", {"shortcode": "A"}]]')");
    EXPECT_EQ(probe.run(), Verdict::exists);
}

}  // namespace
}  // namespace quillary::ui
