// The sender on a real state.sqlite, real transcript files in a scratch
// folder and the keyring's in-memory twin; pages go to an in-memory page
// creator, or to the real client and a Notion stand-in on 127.0.0.1.
#include "QuillaryCore/Integrations/IntegrationSender.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Http/CurlTransport.hpp"
#include "QuillaryCore/Integrations/IntegrationSecrets.hpp"
#include "QuillaryCore/Integrations/NotionClient.hpp"
#include "QuillaryCore/Integrations/NotionError.hpp"
#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

namespace quillary {

void PrintTo(const DeliveryOutcome& outcome, std::ostream* out) {
    *out << (outcome.ok ? "ok: " : "failed: ") << outcome.message;
}

namespace {

namespace fs = std::filesystem;

struct Page {
    std::string token;
    std::string databaseId;
    std::string title;
    std::vector<std::string> texts;
};

// Keeps the pages it is asked for; `hold` keeps each request waiting until
// `release`, so a test can overlap two sends.
class PagesInMemory {
public:
    IntegrationSender::NotionFactory factory() {
        return [this](const std::string& token) { return std::make_shared<Creator>(*this, token); };
    }

    std::vector<Page> pages() {
        std::lock_guard guard(lock_);
        return pages_;
    }

    void hold() { held_ = true; }
    void waitUntilAsked() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return asked_ > 0; });
    }
    void release() {
        {
            std::lock_guard guard(lock_);
            held_ = false;
        }
        changed_.notify_all();
    }

private:
    class Creator : public NotionPageCreating {
    public:
        Creator(PagesInMemory& owner, std::string token) : owner_(owner), token_(std::move(token)) {}
        std::string createPage(const std::string& databaseId, const std::string& title, const NotionProperties&,
                               const std::vector<std::string>& blocks) override {
            std::unique_lock guard(owner_.lock_);
            ++owner_.asked_;
            owner_.changed_.notify_all();
            owner_.changed_.wait(guard, [&] { return !owner_.held_; });
            owner_.pages_.push_back({token_, databaseId, title, blocks});
            return "page-" + std::to_string(owner_.pages_.size());
        }

    private:
        PagesInMemory& owner_;
        std::string token_;
    };

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Page> pages_;
    int asked_ = 0;
    bool held_ = false;
};

class IntegrationSenderTest : public statetest::StateStoreTest {
protected:
    IntegrationSenderTest() {
        settings.outputRoot = (dir / "out").string();
        settings.notionDatabaseId = "db-1";
        secrets.setNotionToken("secret_abc");
    }

    // A done episode whose Markdown transcript the pipeline filed in the output root.
    Episode transcribed(const std::string& guid, const std::string& transcript = "---\nguid: g\n---\nHello.\n") {
        const fs::path file = dir / "out" / "show-a" / (guid + ".md");
        testsupport::writeFile(file, transcript);
        Episode episode = makeEpisode(guid);
        episode.statusText = "done";
        episode.transcriptPath = file.string();
        episode.transcriptOrigin = "parakeet";
        episode.detectedLanguage = "en";
        store.episodes().upsert(episode);
        return episode;
    }

    DeliveryOutcome send(const std::string& guid) {
        return IntegrationSender(notion.factory()).send(guid, IntegrationTarget::notion, store, secrets, settings);
    }

    std::vector<IntegrationDelivery> rows(const std::string& guid) { return store.deliveries().deliveries(guid); }

    Settings settings;
    std::shared_ptr<InMemoryKeychainStore> keychain = std::make_shared<InMemoryKeychainStore>();
    IntegrationSecrets secrets{keychain};
    PagesInMemory notion;
    testsupport::LogLines log;
};

TEST_F(IntegrationSenderTest, APushMakesOnePageAndAnOkRowThenIsSkipped) {
    const Episode episode = transcribed("e1");
    EXPECT_EQ(send("e1"), (DeliveryOutcome{true, "Created Notion page page-1"}));
    ASSERT_EQ(notion.pages().size(), 1u);
    const Page page = notion.pages()[0];
    EXPECT_EQ(page.token, "secret_abc");
    EXPECT_EQ(page.databaseId, "db-1");
    EXPECT_EQ(page.title, "Title e1");
    EXPECT_EQ(page.texts, (std::vector<std::string>{"Source: https://example.invalid/e1.mp3", "Show: show-a",
                                                    "Published: 2024-01-01T00:00:00+00:00", "Engine: parakeet",
                                                    "Language: en", "---\nguid: g\n---\nHello.\n"}));
    ASSERT_EQ(rows("e1").size(), 1u);
    const IntegrationDelivery row = rows("e1")[0];
    EXPECT_EQ(row.integration, "notion");
    EXPECT_EQ(row.target, "db-1");
    EXPECT_EQ(row.status, "ok");
    EXPECT_EQ(row.externalRef, "page-1");
    EXPECT_FALSE(row.errorText);
    const auto succeeded = log.with("integrations", "Integration push succeeded");
    ASSERT_EQ(succeeded.size(), 1u);
    EXPECT_EQ(succeeded[0].context, (LogContext{{"guid", "e1"}, {"target", "notion"}, {"pageId", "page-1"}}));

    // Delivered: skipped without a request or a row, whatever the database id is now.
    settings.notionDatabaseId = "db-2";
    EXPECT_EQ(send("e1"), (DeliveryOutcome{true, "Already delivered (skipped)"}));
    EXPECT_EQ(notion.pages().size(), 1u);
    EXPECT_EQ(rows("e1").size(), 1u);
    const auto skipped = log.with("integrations", "Integration push skipped — already delivered");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(testsupport::LogLines::value(skipped[0], "externalRef"), "page-1");
}

TEST_F(IntegrationSenderTest, AFailedAttemptNeverBlocksTheNext) {
    transcribed("e1");
    settings.notionDatabaseId = "";
    EXPECT_FALSE(send("e1").ok);
    settings.notionDatabaseId = "db-1";
    EXPECT_EQ(send("e1"), (DeliveryOutcome{true, "Created Notion page page-1"}));
    EXPECT_EQ(send("e1"), (DeliveryOutcome{true, "Already delivered (skipped)"}));
    EXPECT_EQ(rows("e1").size(), 2u);
    EXPECT_EQ(notion.pages().size(), 1u);
}

TEST_F(IntegrationSenderTest, TheChecksRunInTheirOrderAndEachFailureLeavesAnErrorRow) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string guid;
        std::string message;
        std::optional<std::string> target;
    };
    const std::vector<Case> cases = {
        {"unknown episode before anything else",
         [this] {
             keychain->remove("notion.token");
             settings.notionDatabaseId = "";
         },
         "nobody", "Episode not found", std::nullopt},
        {"no transcript path",
         [this] {
             Episode episode = makeEpisode("untranscribed");
             episode.transcriptPath = "";
             store.episodes().upsert(episode);
         },
         "untranscribed", "Episode has no transcript", "db-1"},
        {"unreadable transcript before the token",
         [this] {
             transcribed("gone");
             fs::remove(dir / "out" / "show-a" / "gone.md");
             keychain->remove("notion.token");
         },
         "gone", "", "db-1"},
        {"an empty token is no token, before the database id",
         [this] {
             transcribed("tokenless");
             secrets.setNotionToken("");
             settings.notionDatabaseId = "";
         },
         "tokenless", "No Notion token configured", std::nullopt},
        {"configured database id but no token",
         [this] {
             transcribed("no-token");
             secrets.clearNotionToken();
         },
         "no-token", "No Notion token configured", "db-1"},
        {"no database id",
         [this] {
             transcribed("no-db");
             settings.notionDatabaseId = "";
         },
         "no-db", "No Notion database id configured", std::nullopt},
    };
    for (const Case& c : cases) {
        settings.notionDatabaseId = "db-1";
        secrets.setNotionToken("secret_abc");
        c.arrange();
        const DeliveryOutcome outcome = send(c.guid);
        EXPECT_FALSE(outcome.ok) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(outcome.message.starts_with("Transcript could not be read: ")) << c.name << outcome.message;
        } else {
            EXPECT_EQ(outcome.message, c.message) << c.name;
        }
        const auto written = rows(c.guid);
        ASSERT_EQ(written.size(), 1u) << c.name;
        EXPECT_EQ(written[0].status, "error") << c.name;
        EXPECT_EQ(written[0].target, c.target) << c.name;
        EXPECT_EQ(written[0].errorText, outcome.message) << c.name;
        EXPECT_FALSE(written[0].externalRef) << c.name;
    }
    EXPECT_TRUE(notion.pages().empty());
    EXPECT_EQ(log.with("integrations", "Integration push failed").size(), cases.size());
}

TEST_F(IntegrationSenderTest, AKeyringFailureIsTheKeyringsOwnText) {
    transcribed("e1");
    IntegrationSecrets noKeyring(std::make_shared<SystemKeychainStore>(IntegrationSecrets::service));
    const DeliveryOutcome outcome =
        IntegrationSender(notion.factory()).send("e1", IntegrationTarget::notion, store, noKeyring, settings);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("system keyring"), std::string::npos) << outcome.message;
    EXPECT_EQ(rows("e1")[0].errorText, outcome.message);
}

TEST_F(IntegrationSenderTest, OnlyAMarkdownFileInTheOutputOrAHubRootIsSent) {
    const fs::path outside = dir / "elsewhere" / "secret.md";
    testsupport::writeFile(outside, "private");
    testsupport::writeFile(dir / "out" / "show-a" / "notes.txt", "text");
    fs::create_directories(dir / "out" / "show-a" / "folder.md");
    fs::create_symlink(outside, dir / "out" / "show-a" / "link.md");
    testsupport::writeFile(dir / "hub" / "show-a" / "copy.md", "hub copy");
    settings.knowledgeHubRoot = (dir / "hub").string();

    struct Case {
        const char* name;
        fs::path path;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"outside every root", outside, false},
        {"not Markdown", dir / "out" / "show-a" / "notes.txt", false},
        {"a folder", dir / "out" / "show-a" / "folder.md", false},
        {"a link out of the root", dir / "out" / "show-a" / "link.md", false},
        {"dot-dot out of the root", dir / "out" / ".." / "elsewhere" / "secret.md", false},
        {"in a hub root", dir / "hub" / "show-a" / "copy.md", true},
    };
    int guidNumber = 0;
    for (const Case& c : cases) {
        const std::string guid = "p" + std::to_string(++guidNumber);
        Episode episode = makeEpisode(guid);
        episode.transcriptPath = c.path.string();
        store.episodes().upsert(episode);
        const DeliveryOutcome outcome = send(guid);
        EXPECT_EQ(outcome.ok, c.sent) << c.name << ": " << outcome.message;
        if (!c.sent) {
            EXPECT_TRUE(outcome.message.starts_with("Transcript could not be read: " + c.path.string())) << c.name;
        }
    }
    ASSERT_EQ(notion.pages().size(), 1u);
    EXPECT_EQ(notion.pages()[0].texts.back(), "hub copy");
}

TEST_F(IntegrationSenderTest, TwoOverlappingSendsOfOneEpisodeMakeOnePage) {
    transcribed("e1");
    notion.hold();
    DeliveryOutcome first, second;
    std::jthread one([&] { first = send("e1"); });
    notion.waitUntilAsked();
    std::jthread two([&] { second = send("e1"); });
    // The second send has begun before the first has its page.
    while (log.with("integrations", "Integration push starting").size() < 2) std::this_thread::yield();
    notion.release();
    one.join();
    two.join();
    EXPECT_EQ(first, (DeliveryOutcome{true, "Created Notion page page-1"}));
    EXPECT_EQ(second, (DeliveryOutcome{true, "Already delivered (skipped)"}));
    EXPECT_EQ(notion.pages().size(), 1u);
    EXPECT_EQ(rows("e1").size(), 1u);
}

TEST_F(IntegrationSenderTest, AFailedSuccessRecordKeepsTheOutcomeAndTheNextSendPushesAgain) {
    transcribed("e1");
    sql("CREATE TRIGGER refuse_ok BEFORE INSERT ON integration_deliveries WHEN NEW.status = 'ok' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(send("e1"), (DeliveryOutcome{true, "Created Notion page page-1"}));
    EXPECT_EQ(log.with("integrations",
                       "Integration: delivery bookkeeping failed (recording success) — duplicate risk on next run")
                  .size(),
              1u);
    EXPECT_EQ(send("e1"), (DeliveryOutcome{true, "Created Notion page page-2"}));
    EXPECT_TRUE(rows("e1").empty());
}

TEST_F(IntegrationSenderTest, TheTruncationWarningComesAtOneHundredBlocks) {
    const std::string piece(NotionClient::pieceLength, 'w');
    struct Case {
        const char* guid;
        int pieces;  // of the transcript, after the five header texts
        std::size_t warnings;
    };
    // Header texts make five blocks.
    const std::vector<Case> cases = {{"fits", 94, 0}, {"exactly", 95, 1}, {"over", 140, 1}};
    for (const Case& c : cases) {
        std::string transcript;
        for (int i = 0; i < c.pieces; ++i) transcript += piece;
        transcribed(c.guid, transcript);
        testsupport::LogLines since;
        EXPECT_TRUE(send(c.guid).ok) << c.guid;
        const auto warned = since.with("integrations", "Transcript truncated to fit Notion's per-request block limit");
        ASSERT_EQ(warned.size(), c.warnings) << c.guid;
        if (c.warnings) EXPECT_EQ(warned[0].context, (LogContext{{"guid", c.guid}, {"limit", "100"}}));
    }
}

TEST_F(IntegrationSenderTest, WithoutEngineOrLanguageThePageHasThreeHeaderTexts) {
    Episode episode = transcribed("plain", "");
    episode.transcriptOrigin = "";
    episode.detectedLanguage = std::nullopt;
    store.episodes().upsert(episode);
    EXPECT_TRUE(send("plain").ok);
    EXPECT_EQ(notion.pages()[0].texts.size(), 4u);
    EXPECT_EQ(NotionClient::makeChildren(notion.pages()[0].texts).size(), 3u);
}

TEST_F(IntegrationSenderTest, ANotionRefusalIsTheOutcomeAndTheRowsText) {
    testsupport::LoopbackServer server;
    server.server().Post("/v1/pages", [](const httplib::Request&, httplib::Response& response) {
        response.status = 401;
        response.set_content(R"({"code":"unauthorized","message":"API token is invalid."})", "application/json");
    });
    server.start();
    transcribed("e1");
    const auto transport = std::make_shared<platform::http::CurlTransport>();
    IntegrationSender sender([&](const std::string& token) {
        return std::make_shared<NotionClient>(token, transport, server.url(""));
    });
    const DeliveryOutcome outcome = sender.send("e1", IntegrationTarget::notion, store, secrets, settings);
    const std::string expected =
        NotionError::httpError(401, R"({"code":"unauthorized","message":"API token is invalid."})").what();
    EXPECT_EQ(outcome, (DeliveryOutcome{false, expected}));
    EXPECT_EQ(rows("e1")[0].errorText, expected);
}

}  // namespace
}  // namespace quillary
