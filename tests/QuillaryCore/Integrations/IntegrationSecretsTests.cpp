#include "QuillaryCore/Integrations/IntegrationSecrets.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/TestSupport/PrivateKeyring.hpp"

namespace quillary {
namespace {

// What every keyring under the secrets must give back.
void checkNotionToken(IntegrationSecrets& secrets, KeychainStore& store) {
    secrets.clearNotionToken();
    EXPECT_EQ(secrets.notionToken(), std::nullopt);
    EXPECT_NO_THROW(secrets.clearNotionToken());

    secrets.setNotionToken(" secret_ünï \n");
    EXPECT_EQ(secrets.notionToken(), " secret_ünï \n");  // never trimmed
    EXPECT_EQ(store.get("notion.token"), SecretBytes({' ', 's', 'e', 'c', 'r', 'e', 't', '_', 0xC3, 0xBC, 'n', 0xC3,
                                                      0xAF, ' ', '\n'}));
    secrets.setNotionToken("");
    EXPECT_EQ(secrets.notionToken(), "");
    store.set(SecretBytes{'a', 0xFF, 'b'}, "notion.token");
    EXPECT_EQ(secrets.notionToken(), "a\uFFFDb");
    secrets.clearNotionToken();
    EXPECT_EQ(store.get("notion.token"), std::nullopt);
}

TEST(IntegrationSecrets, KeepsTheNotionTokenAsGiven) {
    auto store = std::make_shared<InMemoryKeychainStore>();
    IntegrationSecrets secrets(store);
    checkNotionToken(secrets, *store);
}

// The real Secret Service, in a private D-Bus session with its own GNOME
// Keyring; never the user's keyring.
TEST(IntegrationSecrets, KeepsTheNotionTokenInTheSystemKeyring) {
    if (!testsupport::insidePrivateKeyring()) {
        if (!testsupport::privateKeyringAvailable()) {
            GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
        }
        EXPECT_EQ(testsupport::runInPrivateKeyring("IntegrationSecrets.KeepsTheNotionTokenInTheSystemKeyring"), 0)
            << "the token's round trip failed inside the private keyring session";
        return;
    }
    IntegrationSecrets secrets = IntegrationSecrets::system();
    SystemKeychainStore store(IntegrationSecrets::service);
    checkNotionToken(secrets, store);
    // Another service does not see it.
    secrets.setNotionToken("t");
    EXPECT_EQ(SystemKeychainStore("com.quillary.instagram").get("notion.token"), std::nullopt);
    secrets.clearNotionToken();
}

}  // namespace
}  // namespace quillary
