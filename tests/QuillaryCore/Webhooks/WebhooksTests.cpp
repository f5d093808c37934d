#include "QuillaryCore/Webhooks/Webhooks.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Integrations/WebhookFormat.hpp"

namespace quillary {
namespace {

Event event(std::optional<std::string> show, std::optional<std::string> guid, JSONValue::Object payload,
            std::string type = "episode.transcribed") {
    return Event(type, "2024-03-05T07:08:09+00:00", std::move(show), std::move(guid), std::move(payload));
}

WebhookEntry endpoint(std::string id, std::vector<std::string> events, bool enabled = true) {
    WebhookEntry entry;
    entry.id = std::move(id);
    entry.events = std::move(events);
    entry.enabled = enabled;
    entry.kind = "command";
    entry.format = "raw";
    return entry;
}

TEST(WebhookBodies, EnvelopeAndFormatBodiesByTable) {
    struct Case {
        const char* name;
        Event event;
        std::string envelope;
        std::string slack;
        std::string discord;
    };
    const std::vector<Case> cases{
        {"no show, no guid, empty payload", event(std::nullopt, std::nullopt, {}),
         R"({"data":{},"id":"D-1","occurredAt":"2024-03-06T00:00:00+00:00","type":"episode.transcribed"})",
         R"({"text":"quillary — episode.transcribed"})", R"({"content":"quillary — episode.transcribed"})"},
        {"show, guid, nested payload sorted, solidus escaped, non-ASCII kept",
         event("rivers", "g-1", {{"title", "Zürich / Bern"}, {"b", JSONValue::Object{{"z", 1}, {"a", 2.5}}}}),
         R"({"data":{"b":{"a":2.5,"z":1},"title":"Zürich \/ Bern"},"episode":{"guid":"g-1"},"id":"D-1",)"
         R"("occurredAt":"2024-03-06T00:00:00+00:00","show":{"slug":"rivers"},"type":"episode.transcribed"})",
         R"({"text":"quillary — episode.transcribed: Zürich \/ Bern"})",
         R"({"content":"quillary — episode.transcribed: Zürich \/ Bern"})"},
        {"numeric title falls back to the guid", event(std::nullopt, "g-2", {{"title", 7}}),
         R"({"data":{"title":7},"episode":{"guid":"g-2"},"id":"D-1","occurredAt":"2024-03-06T00:00:00+00:00",)"
         R"("type":"episode.transcribed"})",
         R"({"text":"quillary — episode.transcribed: g-2"})", R"({"content":"quillary — episode.transcribed: g-2"})"},
        {"numeric title and no guid: nothing after the type", event("s", std::nullopt, {{"title", true}}),
         R"({"data":{"title":true},"id":"D-1","occurredAt":"2024-03-06T00:00:00+00:00","show":{"slug":"s"},)"
         R"("type":"episode.transcribed"})",
         R"({"text":"quillary — episode.transcribed"})", R"({"content":"quillary — episode.transcribed"})"},
        {"empty title wins over the guid", event(std::nullopt, "g-3", {{"title", ""}, {"n", JSONValue()}}),
         R"({"data":{"n":null,"title":""},"episode":{"guid":"g-3"},"id":"D-1",)"
         R"("occurredAt":"2024-03-06T00:00:00+00:00","type":"episode.transcribed"})",
         R"({"text":"quillary — episode.transcribed"})", R"({"content":"quillary — episode.transcribed"})"},
        {"text that is not UTF-8 gives {}", event(std::nullopt, std::nullopt, {{"title", std::string("a\xFF")}}), "{}",
         "{}", "{}"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Webhooks::jsonBody(test.event, "D-1", "2024-03-06T00:00:00+00:00"), test.envelope) << test.name;
        EXPECT_EQ(WebhookFormat::body(test.event, "slack"), test.slack) << test.name;
        EXPECT_EQ(WebhookFormat::body(test.event, "discord"), test.discord) << test.name;
    }
}

TEST(WebhookBodies, OnlyExactSlackAndDiscordHaveABodyOfTheirOwn) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"slack", true}, {"discord", true}, {"raw", false}, {"Slack", false}, {"DISCORD", false}, {"", false}};
    for (const auto& [format, own] : cases) EXPECT_EQ(WebhookFormat::hasOwnBody(format), own) << format;
}

TEST(WebhookSignature, HmacOfTheExactBytesKeyedWithTheSecretText) {
    // RFC 4231 test case 2.
    EXPECT_EQ(Webhooks::signature("what do ya want for nothing?", "Jefe"),
              "sha256=5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    const std::string hexSecret(64, 'a');
    const std::string signature = Webhooks::signature("{}", hexSecret);
    EXPECT_EQ(signature.size(), 7u + 64u);
    // The 64 characters are the key, not the 32 bytes they spell.
    EXPECT_NE(signature, Webhooks::signature("{}", std::string(32, '\xAA')));
}

TEST(WebhookHeaders, SignatureOnlyWithASecret) {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Webhooks::requestHeaders("episode.failed", "D-1", "{}", ""),
              (Headers{{"Content-Type", "application/json"}, {"X-Quillary-Event", "episode.failed"},
                       {"X-Quillary-Delivery", "D-1"}}));
    const Headers signed_ = Webhooks::requestHeaders("episode.failed", "D-1", "{}", "s");
    ASSERT_EQ(signed_.size(), 4u);
    EXPECT_EQ(signed_[3], (std::pair<std::string, std::string>{"X-Quillary-Signature", Webhooks::signature("{}", "s")}));
}

TEST(WebhookEndpoints, EnabledAndExactTypeInListOrder) {
    const std::vector<WebhookEntry> entries{
        endpoint("a", {"episode.failed", "episode.transcribed"}),
        endpoint("off", {"episode.transcribed"}, false),
        endpoint("prefix", {"episode."}),
        endpoint("other", {"episode.failed"}),
        endpoint("b", {"episode.transcribed"}),
    };
    std::vector<std::string> ids;
    for (const WebhookEntry& entry : Webhooks::endpoints(event(std::nullopt, std::nullopt, {}), entries)) {
        ids.push_back(entry.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace quillary
