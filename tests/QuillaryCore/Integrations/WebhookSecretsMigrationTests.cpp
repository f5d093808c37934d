#include "QuillaryCore/Integrations/WebhookSecretsMigration.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/State/SettingsStore.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary {
namespace {

// A keyring without a Secret Service behind it: every call is refused.
class RefusingKeychain : public KeychainStore {
public:
    int sets = 0;
    void set(const SecretBytes&, const std::string&) override {
        ++sets;
        throw KeychainError(KeychainErrorKind::unexpectedStatus, 2, "The name org.freedesktop.secrets was not provided");
    }
    std::optional<SecretBytes> get(const std::string&) override { return std::nullopt; }
    void remove(const std::string&) override {}
};

// Accepts the first write, then refuses like a keyring that went away.
class FailingAfterOneKeychain : public InMemoryKeychainStore {
public:
    void set(const SecretBytes& secret, const std::string& account) override {
        if (++sets > 1) throw KeychainError(KeychainErrorKind::unexpectedStatus, 2, "gone");
        InMemoryKeychainStore::set(secret, account);
    }
    int sets = 0;
};

const std::string refusedLine =
    "WebhookSecretsMigration: failed to migrate secret — the keyring is unavailable; the remaining secrets stay in "
    "settings.yaml until a later launch";

WebhookEntry hook(std::string id, std::string secret) {
    WebhookEntry entry;
    entry.id = std::move(id);
    entry.target = "https://hooks.example/" + entry.id;
    entry.secret = std::move(secret);
    entry.enabled = true;
    entry.kind = "command";
    entry.format = "raw";
    return entry;
}

class WebhookSecretsMigrationTest : public ::testing::Test {
protected:
    void write(std::vector<WebhookEntry> hooks) {
        Settings settings;
        settings.webhooks = std::move(hooks);
        SettingsStore::save(settings, file());
        written = testsupport::readFile(file());
    }
    std::filesystem::path file() const { return folder / "settings.yaml"; }
    std::vector<WebhookEntry> stored() const { return SettingsStore::load(file(), false).webhooks; }

    testsupport::TempDir folder;
    std::string written;
    testsupport::LogLines logs;
};

TEST_F(WebhookSecretsMigrationTest, SecretsLeaveTheFileForTheKeyring) {
    write({hook("hook-1", "s3cret"), hook("hook-2", ""), hook("hook-3", "other")});
    auto store = std::make_shared<InMemoryKeychainStore>();
    WebhookSecrets secrets(store);
    EXPECT_EQ(WebhookSecretsMigration::run(file(), secrets), 2);
    EXPECT_EQ(secrets.secret("hook-1"), "s3cret");
    EXPECT_EQ(secrets.secret("hook-2"), std::nullopt);
    EXPECT_EQ(secrets.secret("hook-3"), "other");
    const std::string after = testsupport::readFile(file());
    EXPECT_EQ(after.find("s3cret"), std::string::npos);
    EXPECT_EQ(after.find("other"), std::string::npos);
    const auto lines = logs.with("Privacy", "WebhookSecretsMigration: migrated 2 secrets to Keychain");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(testsupport::LogLines::value(lines[0], "count"), "2");
    // Nothing is left to move at the next launch.
    EXPECT_EQ(WebhookSecretsMigration::run(file(), secrets), 0);
}

TEST_F(WebhookSecretsMigrationTest, NothingToMoveLeavesTheFileUntouched) {
    WebhookSecrets secrets(std::make_shared<InMemoryKeychainStore>());
    for (const std::vector<WebhookEntry>& hooks : {std::vector<WebhookEntry>{}, {hook("a", ""), hook("b", "")}}) {
        write(hooks);
        std::filesystem::last_write_time(file(), std::filesystem::file_time_type{});
        EXPECT_EQ(WebhookSecretsMigration::run(file(), secrets), 0);
        EXPECT_EQ(testsupport::readFile(file()), written);
        EXPECT_EQ(std::filesystem::last_write_time(file()), std::filesystem::file_time_type{});
    }
    EXPECT_EQ(WebhookSecretsMigration::run(folder / "missing.yaml", secrets), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.yaml"));
}

TEST_F(WebhookSecretsMigrationTest, WithoutASecretServiceLogsOnceAndMovesAtALaterLaunch) {
    write({hook("a", "one"), hook("b", "two"), hook("c", "three")});
    auto refusing = std::make_shared<RefusingKeychain>();
    WebhookSecrets unavailable(refusing);
    EXPECT_EQ(WebhookSecretsMigration::run(file(), unavailable), 0);
    EXPECT_EQ(refusing->sets, 1);
    EXPECT_EQ(testsupport::readFile(file()), written);
    EXPECT_EQ(logs.with("Privacy", refusedLine).size(), 1u);

    // A later launch with a keyring moves them all.
    WebhookSecrets available(std::make_shared<InMemoryKeychainStore>());
    EXPECT_EQ(WebhookSecretsMigration::run(file(), available), 3);
    for (const WebhookEntry& entry : stored()) EXPECT_TRUE(entry.secret.empty()) << entry.id;
}

TEST_F(WebhookSecretsMigrationTest, AKeyringThatGoesAwayKeepsTheRestInTheFile) {
    write({hook("a", "one"), hook("b", "two"), hook("c", "three")});
    auto store = std::make_shared<FailingAfterOneKeychain>();
    WebhookSecrets secrets(store);
    EXPECT_EQ(WebhookSecretsMigration::run(file(), secrets), 1);
    EXPECT_EQ(store->sets, 2);
    const std::vector<WebhookEntry> after = stored();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].secret, "");
    EXPECT_EQ(after[1].secret, "two");
    EXPECT_EQ(after[2].secret, "three");
    EXPECT_EQ(secrets.secret("a"), "one");
    const auto refused = logs.with("Privacy", refusedLine);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(testsupport::LogLines::value(refused[0], "id"), "b");
}

}  // namespace
}  // namespace quillary
