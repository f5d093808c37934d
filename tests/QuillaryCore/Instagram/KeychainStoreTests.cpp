#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/TestSupport/PrivateKeyring.hpp"

using namespace quillary;

namespace {

SecretBytes bytes(const std::string& text) { return SecretBytes(text.begin(), text.end()); }

// The semantics every store must share.
void checkStoreSemantics(KeychainStore& store, KeychainStore& other) {
    EXPECT_FALSE(store.get("never-set"));
    EXPECT_NO_THROW(store.remove("never-set"));

    store.set(bytes("first"), "acct");
    store.set(bytes("second\0with nul"), "acct");
    EXPECT_EQ(store.get("acct"), bytes("second\0with nul"));

    store.set(SecretBytes{}, "empty");
    auto empty = store.get("empty");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    EXPECT_FALSE(other.get("acct"));
    store.remove("acct");
    EXPECT_FALSE(store.get("acct"));
    store.remove("empty");
}

}  // namespace

TEST(InMemoryKeychainStore, KeepsOneValuePerAccountAndInstancesApart) {
    InMemoryKeychainStore store;
    InMemoryKeychainStore other;
    checkStoreSemantics(store, other);
}

TEST(SystemKeychainStore, WithoutASecretServiceEveryCallFailsVisibly) {
    // The test main points the session bus at nothing.
    SystemKeychainStore store("com.quillary.test");
    try {
        store.set(bytes("secret"), "acct");
        FAIL() << "expected a keychain error";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind(), KeychainErrorKind::unexpectedStatus);
        EXPECT_NE(std::string(error.what()).find("system keyring"), std::string::npos);
        EXPECT_EQ(std::string(error.what()).find("secret)"), std::string::npos);
    }
    EXPECT_THROW(store.get("acct"), KeychainError);
    EXPECT_THROW(store.remove("acct"), KeychainError);
}

// Runs inside a private D-Bus session with its own GNOME Keyring, started by
// the test below; never against the user's keyring.
TEST(SystemKeychainStore, RealSecretServiceRoundTrip) {
    if (!testsupport::insidePrivateKeyring()) {
        if (!testsupport::privateKeyringAvailable()) {
            GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
        }
        EXPECT_EQ(testsupport::runInPrivateKeyring("SystemKeychainStore.RealSecretServiceRoundTrip"), 0)
            << "the round trip failed inside the private keyring session";
        return;
    }
    SystemKeychainStore store("com.quillary.test");
    SystemKeychainStore other("com.quillary.other");
    checkStoreSemantics(store, other);
}
