#include "QuillaryPro/Webhooks/WebhookDispatcher.hpp"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Http/CurlTransport.hpp"
#include "QuillaryCore/Webhooks/Webhooks.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::pro {
namespace {

using namespace std::chrono_literals;

struct Received {
    std::string path;
    std::string body;
    httplib::Headers headers;

    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? "<absent>" : found->second;
    }
};

// A receiver on 127.0.0.1 that answers each POST with the next status of
// its script (the last one repeating), 500 for paths under /fail, and keeps
// what it got.
class Receiver {
public:
    Receiver() {
        server_.server().Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock_);
            received_.push_back({request.path, request.body, request.headers});
            const bool failing = request.path.rfind("/fail", 0) == 0;
            const int status = failing ? 500 : script_.size() > 1 ? pop() : script_.front();
            response.status = status;
            if (status == 302) response.set_header("Location", server_.url("/elsewhere"));
            arrived_.notify_all();
        });
        server_.start();
    }

    void answer(std::deque<int> statuses) {
        std::lock_guard held(lock_);
        script_ = std::move(statuses);
    }
    std::string url(const std::string& path) const { return server_.url(path); }
    std::vector<Received> received() {
        std::lock_guard held(lock_);
        return received_;
    }
    // Only as a guard against a hang; the tests assert on what arrived.
    void awaitCount(std::size_t count) {
        std::unique_lock held(lock_);
        arrived_.wait_for(held, 60s, [&] { return received_.size() >= count; });
    }

private:
    int pop() {
        const int status = script_.front();
        script_.pop_front();
        return status;
    }

    testsupport::LoopbackServer server_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<int> script_{204};
    std::vector<Received> received_;
};

// The retry waits: recorded and over at once, or (held) held until stop.
class Waits {
public:
    bool wait(std::chrono::seconds duration, std::stop_token stop) {
        std::unique_lock held(lock_);
        asked_.push_back(duration);
        changed_.notify_all();
        if (!hold_) return true;
        changed_.wait(held, stop, [] { return false; });
        return false;
    }
    void hold() { hold_ = true; }
    std::vector<std::chrono::seconds> asked() {
        std::lock_guard held(lock_);
        return asked_;
    }
    void awaitWaiting() {
        std::unique_lock held(lock_);
        changed_.wait_for(held, 60s, [&] { return !asked_.empty(); });
    }

private:
    std::mutex lock_;
    std::condition_variable_any changed_;
    std::vector<std::chrono::seconds> asked_;
    bool hold_ = false;
};

// A keyring that cannot be read.
class UnreadableKeychain : public InMemoryKeychainStore {
public:
    std::optional<SecretBytes> get(const std::string&) override {
        throw KeychainError(KeychainErrorKind::unexpectedStatus, 2, "no Secret Service");
    }
};

WebhookEntry endpoint(const std::string& target, std::string id = "hook-1", std::string format = "raw") {
    WebhookEntry entry;
    entry.id = std::move(id);
    entry.target = target;
    entry.format = std::move(format);
    entry.events = {"episode.transcribed", "episode.failed"};
    entry.enabled = true;
    entry.kind = "command";
    return entry;
}

Event transcribed(std::string guid = "g-1") {
    return Event("episode.transcribed", "rivers", std::move(guid), {{"title", "Flood / Plain"}});
}

// The HMAC the openssl command computes over the bytes as received.
std::string opensslSignature(const std::string& body, const std::string& secret) {
    testsupport::TempDir folder;
    const std::filesystem::path file = folder / "body";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(body.data(), 1, body.size(), out);
    std::fclose(out);
    const std::string command = "openssl dgst -sha256 -hmac '" + secret + "' -r '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read ? "sha256=" + std::string(line).substr(0, 64) : "<openssl failed>";
}

class WebhookDispatcherTest : public ::testing::Test {
protected:
    WebhookDispatcher::Outbound outbound(std::shared_ptr<const AddressPolicy> policy = testsupport::loopbackPolicy()) {
        return {std::make_shared<platform::http::CurlTransport>(), std::move(policy), WebhookSecrets(keychain),
                [this](std::chrono::seconds duration, std::stop_token stop) { return waits.wait(duration, stop); }};
    }
    std::unique_ptr<WebhookDispatcher> dispatcher(std::vector<WebhookEntry> hooks, bool enabled = true) {
        settings.webhooksEnabled = enabled;
        settings.webhooks = std::move(hooks);
        return std::make_unique<WebhookDispatcher>(bus, [this] { return settings; }, outbound());
    }

    EventBus bus;
    Settings settings;
    std::shared_ptr<InMemoryKeychainStore> keychain = std::make_shared<InMemoryKeychainStore>();
    Waits waits;
    Receiver receiver;
    testsupport::LogLines logs;
};

TEST_F(WebhookDispatcherTest, AnEventFromTheBusArrivesSortedAndSignedOverTheBytesSent) {
    const std::string secret(64, 'c');
    WebhookSecrets(keychain).setSecret(secret, "hook-1");
    auto hooks = dispatcher({endpoint(receiver.url("/in/secret-token?key=k"))});
    hooks->start();
    bus.emit(transcribed());
    receiver.awaitCount(1);
    // The delivery is queued by now; it ends with the answer.
    hooks->waitForQueuedDeliveries();
    hooks->stop();

    const std::vector<Received> got = receiver.received();
    ASSERT_EQ(got.size(), 1u);
    const Received& request = got[0];
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("X-Quillary-Event"), "episode.transcribed");
    EXPECT_EQ(request.header("X-Quillary-Signature"), opensslSignature(request.body, secret));
    const nlohmann::json envelope = nlohmann::json::parse(request.body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : envelope.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"data", "episode", "id", "occurredAt", "show", "type"}));
    EXPECT_EQ(request.body.rfind(R"({"data":{"title":"Flood \/ Plain"},"episode":{"guid":"g-1"},"id":")", 0), 0u);
    EXPECT_EQ(envelope["id"], request.header("X-Quillary-Delivery"));
    EXPECT_EQ(envelope["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(envelope["show"]["slug"], "rivers");
    // The address is a credential: only its scheme and host reach the log.
    const auto delivered = logs.with("Webhooks", "Webhooks: delivered");
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(testsupport::LogLines::value(delivered[0], "target"), "http://127.0.0.1");
    EXPECT_EQ(testsupport::LogLines::value(delivered[0], "status"), "204");
}

TEST_F(WebhookDispatcherTest, A500IsRetriedWithTheSameRequestAndA204EndsIt) {
    receiver.answer({500, 500, 204});
    auto hooks = dispatcher({endpoint(receiver.url("/hook"))});
    hooks->handle(transcribed());
    hooks->waitForQueuedDeliveries();
    const std::vector<Received> got = receiver.received();
    ASSERT_EQ(got.size(), 3u);
    for (const Received& attempt : got) {
        EXPECT_EQ(attempt.body, got[0].body);
        EXPECT_EQ(attempt.header("X-Quillary-Delivery"), got[0].header("X-Quillary-Delivery"));
        EXPECT_EQ(attempt.header("X-Quillary-Signature"), "<absent>");
    }
    EXPECT_EQ(waits.asked(), (std::vector<std::chrono::seconds>{30s, 120s}));
    EXPECT_EQ(logs.with("Webhooks", "Webhooks: delivery attempt failed (non-2xx)").size(), 2u);

    receiver.answer({500});
    hooks->handle(transcribed("g-2"));
    hooks->waitForQueuedDeliveries();
    EXPECT_EQ(receiver.received().size(), 6u);
    EXPECT_EQ(logs.with("Webhooks", "Webhooks: delivery failed after 3 attempts").size(), 1u);
}

TEST_F(WebhookDispatcherTest, SlackAndDiscordGetTheirOwnBodyAndOnlyMatchingEndpointsAreCalled) {
    WebhookEntry other = endpoint(receiver.url("/other"), "hook-3");
    other.events = {"run.finished"};
    auto hooks = dispatcher({endpoint(receiver.url("/slack"), "hook-1", "slack"),
                             endpoint(receiver.url("/discord"), "hook-2", "discord"), other});
    hooks->handle(transcribed());
    hooks->waitForQueuedDeliveries();
    std::map<std::string, std::string> bodies;
    for (const Received& request : receiver.received()) bodies[request.path] = request.body;
    EXPECT_EQ(bodies, (std::map<std::string, std::string>{
                          {"/slack", R"({"text":"quillary — episode.transcribed: Flood \/ Plain"})"},
                          {"/discord", R"({"content":"quillary — episode.transcribed: Flood \/ Plain"})"}}));
}

TEST_F(WebhookDispatcherTest, WithWebhooksOffNothingIsSentOrLogged) {
    auto hooks = dispatcher({endpoint(receiver.url("/hook"))}, false);
    hooks->handle(transcribed());
    hooks->waitForQueuedDeliveries();
    EXPECT_TRUE(receiver.received().empty());
    EXPECT_TRUE(logs.with("Webhooks", "Webhooks: dispatch attempt").empty());
}

TEST_F(WebhookDispatcherTest, SendTestAnswersWithTheStatusAndAlwaysSendsTheEnvelope) {
    auto hooks = dispatcher({});
    receiver.answer({200});
    EXPECT_EQ(hooks->sendTest(endpoint(receiver.url("/t"), "hook-1", "slack")), "Delivered (200)");
    receiver.answer({500});
    EXPECT_EQ(hooks->sendTest(endpoint(receiver.url("/t"))), "Failed: HTTP 500");
    const std::vector<Received> got = receiver.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].header("X-Quillary-Event"), "webhook.ping");
    const nlohmann::json ping = nlohmann::json::parse(got[0].body);
    EXPECT_EQ(ping["type"], "webhook.ping");
    EXPECT_EQ(ping["data"], (nlohmann::json{{"message", "Quillary test"}}));
    EXPECT_FALSE(ping.contains("show"));
    EXPECT_TRUE(waits.asked().empty());
}

TEST_F(WebhookDispatcherTest, TheKeyringSecretWinsAndTheEntrysIsTheFallback) {
    struct Case {
        const char* name;
        std::shared_ptr<InMemoryKeychainStore> keychain;
        std::optional<std::string> stored;
        std::string expectedKey;  // empty: no signature header
    };
    const std::vector<Case> cases{
        {"keyring item", std::make_shared<InMemoryKeychainStore>(), "from-keyring", "from-keyring"},
        {"no item", std::make_shared<InMemoryKeychainStore>(), std::nullopt, "from-entry"},
        {"empty item", std::make_shared<InMemoryKeychainStore>(), "", ""},
        {"unreadable keyring", std::make_shared<UnreadableKeychain>(), std::nullopt, "from-entry"},
    };
    for (const Case& test : cases) {
        keychain = test.keychain;
        if (test.stored) WebhookSecrets(keychain).setSecret(*test.stored, "hook-1");
        WebhookDispatcher hooks(bus, [] { return Settings{}; }, outbound());
        WebhookEntry entry = endpoint(receiver.url("/s"));
        entry.secret = "from-entry";
        EXPECT_EQ(hooks.sendTest(entry), "Delivered (204)") << test.name;
        const Received sent = receiver.received().back();
        const std::string expected =
            test.expectedKey.empty() ? "<absent>" : Webhooks::signature(sent.body, test.expectedKey);
        EXPECT_EQ(sent.header("X-Quillary-Signature"), expected) << test.name;
    }
}

TEST_F(WebhookDispatcherTest, RedirectsFileTargetsAndPrivateHostsAreRefused) {
    struct Case {
        const char* name;
        std::string target;
        std::shared_ptr<const AddressPolicy> policy;
        std::string answer;
        std::size_t requests;  // reaching the receiver, the redirect's target never among them
    };
    const std::vector<Case> cases{
        {"redirect", receiver.url("/moved"), testsupport::loopbackPolicy(), "Failed: HTTP 302 (redirect not followed)",
         1},
        {"file target", "file:///etc/passwd", testsupport::loopbackPolicy(),
         "Failed: Only http and https addresses can be fetched, not \"file\".", 0},
        {"10.x target", "http://10.1.2.3/hook", testsupport::loopbackPolicy(),
         "Failed: The address points to a private or local host (10.1.2.3) and is not fetched.", 0},
        {"loopback under the standard policy", receiver.url("/hook"), AddressPolicy::standard(),
         "Failed: The address points to a private or local host (127.0.0.1) and is not fetched.", 0},
    };
    receiver.answer({302});
    for (const Case& test : cases) {
        const std::size_t before = receiver.received().size();
        settings.webhooksEnabled = true;
        settings.webhooks = {endpoint(test.target)};
        WebhookDispatcher hooks(bus, [this] { return settings; }, outbound(test.policy));
        EXPECT_EQ(hooks.sendTest(endpoint(test.target)), test.answer) << test.name;
        hooks.handle(transcribed());
        hooks.waitForQueuedDeliveries();
        const std::vector<Received> got = receiver.received();
        ASSERT_EQ(got.size() - before, 2 * test.requests) << test.name;
        for (std::size_t index = before; index < got.size(); ++index) EXPECT_EQ(got[index].path, "/moved");
    }
    EXPECT_TRUE(waits.asked().empty());
    EXPECT_EQ(logs.with("Webhooks", "Webhooks: redirect not followed — delivery ended").size(), 1u);
    EXPECT_EQ(logs.with("Webhooks", "Webhooks: target refused — delivery skipped").size(), 3u);
}

TEST_F(WebhookDispatcherTest, StopDuringAWaitSendsNothingMore) {
    receiver.answer({500});
    waits.hold();
    auto hooks = dispatcher({endpoint(receiver.url("/hook"))});
    hooks->handle(transcribed("g-1"));
    hooks->handle(transcribed("g-2"));
    waits.awaitWaiting();
    hooks->stop();
    EXPECT_EQ(receiver.received().size(), 1u);
    EXPECT_EQ(waits.asked(), (std::vector<std::chrono::seconds>{30s}));
    EXPECT_EQ(logs.with("Webhooks", "Webhooks: delivery cancelled — no further attempts").size(), 1u);
    EXPECT_EQ(logs.with("Webhooks", "Webhooks: dispatch attempt").size(), 1u);
}

TEST_F(WebhookDispatcherTest, EndpointsProceedSideBySide) {
    waits.hold();
    auto hooks = dispatcher({endpoint(receiver.url("/fail"), "slow"), endpoint(receiver.url("/fast"), "fast")});
    hooks->handle(transcribed());
    // The first endpoint waits for its retry until stopped; the second is delivered meanwhile.
    receiver.awaitCount(2);
    waits.awaitWaiting();
    hooks->stop();
    std::set<std::string> paths;
    for (const Received& request : receiver.received()) paths.insert(request.path);
    EXPECT_EQ(paths, (std::set<std::string>{"/fail", "/fast"}));
    EXPECT_EQ(receiver.received().size(), 2u);
}

TEST_F(WebhookDispatcherTest, StartTwiceSubscribesOnceAndStopThenStartSubscribesAgain) {
    auto hooks = dispatcher({});
    hooks->start();
    hooks->start();
    EXPECT_EQ(bus.streamCount(), 1u);
    hooks->stop();
    EXPECT_FALSE(hooks->isStarted());
    EXPECT_EQ(bus.streamCount(), 0u);
    hooks->start();
    EXPECT_EQ(bus.streamCount(), 1u);
}

}  // namespace
}  // namespace quillary::pro
