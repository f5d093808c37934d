#include "QuillaryCore/Integrations/WebhookSecrets.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"
#include "QuillaryCore/Integrations/WebhookPresets.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/TestSupport/PrivateKeyring.hpp"

namespace quillary {
namespace {

void checkSecrets(WebhookSecrets& secrets, KeychainStore& store) {
    secrets.deleteSecret("hook-1");
    EXPECT_EQ(secrets.secret("hook-1"), std::nullopt);
    EXPECT_NO_THROW(secrets.deleteSecret("hook-1"));
    const std::string hex(64, 'f');
    secrets.setSecret(hex, "hook-1");
    EXPECT_EQ(secrets.secret("hook-1"), hex);
    EXPECT_EQ(store.get("hook-1"), SecretBytes(hex.begin(), hex.end()));
    secrets.setSecret("", "hook-1");
    EXPECT_EQ(secrets.secret("hook-1"), "");
    store.set(SecretBytes{'a', 0xFF}, "hook-1");
    EXPECT_EQ(secrets.secret("hook-1"), "a\uFFFD");
    secrets.deleteSecret("hook-1");
    EXPECT_EQ(store.get("hook-1"), std::nullopt);
}

TEST(WebhookSecrets, OneItemPerEndpointId) {
    auto store = std::make_shared<InMemoryKeychainStore>();
    WebhookSecrets secrets(store);
    checkSecrets(secrets, *store);
}

TEST(WebhookSecrets, KeepsSecretsInTheSystemKeyringUnderTheirService) {
    if (!testsupport::insidePrivateKeyring()) {
        if (!testsupport::privateKeyringAvailable()) {
            GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
        }
        EXPECT_EQ(testsupport::runInPrivateKeyring("WebhookSecrets.KeepsSecretsInTheSystemKeyringUnderTheirService"), 0)
            << "the secrets' round trip failed inside the private keyring session";
        return;
    }
    WebhookSecrets secrets = WebhookSecrets::system();
    SystemKeychainStore store("com.quillary.webhooks");
    checkSecrets(secrets, store);
    secrets.setSecret("s", "hook-2");
    EXPECT_EQ(SystemKeychainStore("com.quillary.integrations").get("hook-2"), std::nullopt);
    secrets.deleteSecret("hook-2");
}

TEST(WebhookPresets, ThreeReadyEndpointsWithStableIds) {
    const std::vector<WebhookPreset>& presets = WebhookPresets::all();
    ASSERT_EQ(presets.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Slack", "slack"}, {"Discord", "discord"}, {"n8n", "raw"}};
    for (std::size_t index = 0; index < presets.size(); ++index) {
        const WebhookEntry& entry = presets[index].entry;
        EXPECT_EQ(presets[index].name, expected[index].first);
        EXPECT_EQ(entry.format, expected[index].second);
        EXPECT_EQ(entry.events, (std::vector<std::string>{"episode.transcribed", "run.finished", "episode.failed"}));
        EXPECT_EQ(entry.kind, "command");
        EXPECT_TRUE(entry.enabled);
        EXPECT_TRUE(entry.target.empty());
        EXPECT_TRUE(entry.secret.empty());
        EXPECT_EQ(entry.id.size(), 36u);
    }
    EXPECT_EQ(WebhookPresets::all()[0].entry.id, presets[0].entry.id);
    EXPECT_NE(presets[0].entry.id, presets[1].entry.id);
}

}  // namespace
}  // namespace quillary
