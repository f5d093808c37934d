#include "Quillary/Launch/LaunchSequence.hpp"

#include <gtest/gtest.h>

#include "Quillary/Launch/WebhookSecretsMigration.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace launch = quillary::app::LaunchSequence;
using Args = std::vector<std::string>;

namespace {

TEST(LaunchSequenceTest, SnapshotFolderIsTheArgumentAfterTheFirstFlag) {
    const std::vector<std::pair<Args, std::optional<std::string>>> cases{
        {{"--snapshot", "out"}, "out"},
        {{"x", "--snapshot", "out", "y"}, "out"},
        {{"--snapshot", "a", "--snapshot", "b"}, "a"},
        {{"--snapshot"}, std::nullopt},
        {{"a", "--snapshot"}, std::nullopt},
        {{"--Snapshot", "out"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [arguments, expected] : cases) EXPECT_EQ(launch::snapshotDirectory(arguments), expected);
}

TEST(LaunchSequenceTest, OnlyLinksOfTheOwnSchemeAreTaken) {
    EXPECT_EQ(launch::schemeLinks({"quillary://youtube?url=x", "https://x", "--flag", "quillary:other"}),
              (Args{"quillary://youtube?url=x", "quillary:other"}));
}

// Keeps the secrets in memory.
class MemoryKeychain : public quillary::KeychainStore {
public:
    std::map<std::string, quillary::SecretBytes> items;
    void set(const quillary::SecretBytes& secret, const std::string& account) override { items[account] = secret; }
    std::optional<quillary::SecretBytes> get(const std::string& account) override {
        auto found = items.find(account);
        if (found == items.end()) return std::nullopt;
        return found->second;
    }
    void remove(const std::string& account) override { items.erase(account); }
};

TEST(WebhookSecretsMigrationTest, SecretsLeaveTheSettingsFileForTheKeyring) {
    testsupport::TempDir folder;
    quillary::Settings settings;
    quillary::WebhookEntry hook;
    hook.id = "hook-1";
    hook.target = "https://hooks.example/a";
    hook.secret = "s3cret";
    hook.enabled = true;
    hook.format = "raw";
    settings.webhooks = {hook};
    quillary::SettingsStore::save(settings, folder / "settings.yaml");
    MemoryKeychain keychain;
    EXPECT_EQ(quillary::app::WebhookSecretsMigration::run(folder / "settings.yaml", keychain), 1);
    EXPECT_EQ(keychain.items.at("hook-1"), quillary::SecretBytes({'s', '3', 'c', 'r', 'e', 't'}));
    EXPECT_EQ(testsupport::readFile(folder / "settings.yaml").find("s3cret"), std::string::npos);
    EXPECT_EQ(quillary::app::WebhookSecretsMigration::run(folder / "settings.yaml", keychain), 0);
    EXPECT_EQ(quillary::app::WebhookSecretsMigration::run(folder / "missing.yaml", keychain), 0);
}

}  // namespace
