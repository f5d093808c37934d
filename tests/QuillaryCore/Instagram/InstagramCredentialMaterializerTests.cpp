#include "QuillaryCore/Instagram/InstagramCredentialMaterializer.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Platform/Unicode/Regex.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Instagram/CookieHarvester.hpp"
#include "QuillaryCore/Instagram/InstagramAccountId.hpp"
#include "QuillaryCore/Instagram/RealReelpullClient.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
namespace fs = std::filesystem;

namespace {

const char* kCookieText = "# Netscape HTTP Cookie File\n.instagram.com\tTRUE\t/\tTRUE\t0\tsessionid\tSECRET-SESSION-42";

unsigned mode(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Counts reads, to show when the keychain is left alone.
class CountingKeychain : public InMemoryKeychainStore {
public:
    std::optional<SecretBytes> get(const std::string& account) override {
        ++reads;
        return InMemoryKeychainStore::get(account);
    }
    int reads = 0;
};

class InstagramCredentialMaterializerTest : public statetest::StateStoreTest {
protected:
    void addAccount(const std::string& id, std::optional<std::string> browserSpec,
                    std::optional<std::string> userAgent) {
        sql("INSERT INTO instagram_account_pool (account_id, pool_position, cookie_source, browser_spec, user_agent) "
            "VALUES (?, 0, 'harvested', ?, ?)",
            {platform::sqlite::Value(id), platform::sqlite::toValue(browserSpec),
             platform::sqlite::toValue(userAgent)});
    }
    void storeCookieText(const std::string& id) {
        std::string text = kCookieText;
        keychain.set(SecretBytes(text.begin(), text.end()), "ig_cookies_" + id);
    }
    MaterializedInstagramCreds materialize(const std::string& id) {
        return InstagramCredentialMaterializer::materialize(id, keychain, store, scratch.path());
    }

    CountingKeychain keychain;
    testsupport::TempDir scratch;
};

}  // namespace

TEST_F(InstagramCredentialMaterializerTest, StoredCookiesBecomeAPrivateFile) {
    addAccount("acct1", std::nullopt, "Agent/1");
    storeCookieText("acct1");
    auto creds = materialize("acct1");

    ASSERT_TRUE(creds.cookiesPath);
    EXPECT_EQ(creds.browserSpec, std::nullopt);
    EXPECT_EQ(creds.userAgent, "Agent/1");
    const fs::path folder = creds.cookiesPath->parent_path();
    EXPECT_EQ(folder.parent_path(), scratch.path());
    EXPECT_TRUE(folder.filename().string().starts_with("quillary-ig-cookies-"));
    EXPECT_NE(folder.filename().string(), "quillary-ig-cookies-XXXXXX");
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(*creds.cookiesPath), 0600u);
    EXPECT_EQ(testsupport::readFile(*creds.cookiesPath), kCookieText);
    const platform::unicode::Regex fileName(
        "ig_cookies_acct1_[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}\\.txt");
    EXPECT_TRUE(fileName.matchesWhole(creds.cookiesPath->filename().string())) << *creds.cookiesPath;
    EXPECT_EQ(entries(folder), 1u);

    creds.cleanup();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_NO_THROW(creds.cleanup());
    EXPECT_EQ(entries(scratch.path()), 0u);
}

TEST_F(InstagramCredentialMaterializerTest, ChoosesWhatThePoolRowAndKeychainHold) {
    struct Case {
        const char* name;
        bool hasRow;
        std::optional<std::string> browserSpec;
        std::optional<std::string> userAgent;
        bool storedCookies;
        bool wantsFile;
        std::optional<std::string> wantedBrowser;
        std::optional<std::string> wantedAgent;
        int keychainReads;
    };
    const Case cases[] = {
        {"browser wins over cookies", true, "firefox:default", "UA", true, false, "firefox:default", "UA", 0},
        {"empty texts are absent", true, "", "", true, true, std::nullopt, std::nullopt, 1},
        {"no row, cookies", false, std::nullopt, std::nullopt, true, true, std::nullopt, std::nullopt, 1},
        {"nothing stored", true, std::nullopt, "UA", false, false, std::nullopt, "UA", 1},
        {"nothing at all", false, std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "case" + std::to_string(n++);
        if (c.hasRow) addAccount(id, c.browserSpec, c.userAgent);
        if (c.storedCookies) storeCookieText(id);
        keychain.reads = 0;
        auto creds = materialize(id);
        EXPECT_EQ(creds.cookiesPath.has_value(), c.wantsFile) << c.name;
        EXPECT_EQ(creds.browserSpec, c.wantedBrowser) << c.name;
        EXPECT_EQ(creds.userAgent, c.wantedAgent) << c.name;
        EXPECT_EQ(keychain.reads, c.keychainReads) << c.name;
        EXPECT_EQ(entries(scratch.path()), c.wantsFile ? 1u : 0u) << c.name;
        creds.cleanup();
        EXPECT_EQ(entries(scratch.path()), 0u) << c.name;
    }
}

TEST_F(InstagramCredentialMaterializerTest, EachRunHasItsOwnFile) {
    storeCookieText("acct1");
    auto first = materialize("acct1");
    auto second = materialize("acct1");
    ASSERT_TRUE(first.cookiesPath && second.cookiesPath);
    EXPECT_NE(first.cookiesPath->parent_path(), second.cookiesPath->parent_path());
    first.cleanup();
    EXPECT_FALSE(fs::exists(*first.cookiesPath));
    EXPECT_EQ(testsupport::readFile(*second.cookiesPath), kCookieText);
}

TEST_F(InstagramCredentialMaterializerTest, NoExitPathLeavesAFileBehind) {
    storeCookieText("acct1");
    fs::path file;
    try {
        auto creds = materialize("acct1");
        file = *creds.cookiesPath;
        throw std::runtime_error("the caller failed");
    } catch (const std::runtime_error&) {
        // The failure itself is the point: the file must be gone after it.
    }
    EXPECT_FALSE(file.empty());
    EXPECT_FALSE(fs::exists(file.parent_path()));

    // Moving hands the folder over; the moved-from value removes nothing.
    MaterializedInstagramCreds kept;
    {
        auto creds = materialize("acct1");
        kept = std::move(creds);
        creds.cleanup();
    }
    ASSERT_TRUE(kept.cookiesPath);
    EXPECT_TRUE(fs::exists(*kept.cookiesPath));
    kept = MaterializedInstagramCreds();
    EXPECT_EQ(entries(scratch.path()), 0u);
}

TEST_F(InstagramCredentialMaterializerTest, RefusesBadIdsAndUnusableFolders) {
    storeCookieText("acct1");
    EXPECT_THROW(materialize("../acct1"), InstagramAccountIdError);

    testsupport::writeFile(scratch / "plain-file", "x");
    try {
        InstagramCredentialMaterializer::materialize("acct1", keychain, store, scratch / "plain-file" / "sub");
        FAIL() << "no error";
    } catch (const InstagramCredentialMaterializerError& error) {
        EXPECT_EQ(error.kind(), InstagramCredentialMaterializerError::Kind::scratchFolderCreationFailed);
        EXPECT_EQ(error.path(), scratch / "plain-file" / "sub");
    }

    // A parent that is missing is made first.
    auto creds = InstagramCredentialMaterializer::materialize("acct1", keychain, store, scratch / "new" / "parent");
    ASSERT_TRUE(creds.cookiesPath);
    EXPECT_EQ(creds.cookiesPath->parent_path().parent_path(), scratch / "new" / "parent");
}

TEST_F(InstagramCredentialMaterializerTest, DefaultsToTheTemporaryFolder) {
    storeCookieText("acct1");
    EXPECT_EQ(InstagramCredentialMaterializer::defaultScratchDir(), fs::temp_directory_path());
    auto creds = InstagramCredentialMaterializer::materialize("acct1", keychain, store);
    ASSERT_TRUE(creds.cookiesPath);
    EXPECT_EQ(creds.cookiesPath->parent_path().parent_path(), fs::temp_directory_path());
}

TEST_F(InstagramCredentialMaterializerTest, DownloaderRunsLeaveNoCookieFile) {
    addAccount("acct1", std::nullopt, "Agent/1");
    storeCookieText("acct1");
    testsupport::FakeTools tools;
    const fs::path seen = tools.folder() / "seen.txt";
    const fs::path dump = tools.folder() / "dump.json";
    testsupport::writeFile(dump, R"([[3, "https://cdn.example/a.jpg", {"shortcode": "AbC"}]])");
    // Records the mode and text of the file behind "--cookies", then answers
    // with the exit status the test wrote.
    tools.install("reelpull", "prev=''\n"
                              "for a in \"$@\"; do\n"
                              "  if [ \"$prev\" = --cookies ]; then stat -c %a \"$a\" > '" + seen.string() + "'; "
                              "cat \"$a\" >> '" + seen.string() + "'; fi\n"
                              "  prev=\"$a\"\n"
                              "done\n"
                              "cat '" + dump.string() + "'\n"
                              "echo 'login required' >&2\n"
                              "exit $(cat '" + (tools.folder() / "exit").string() + "')");

    for (const char* exitCode : {"0", "4"}) {
        testsupport::writeFile(tools.folder() / "exit", exitCode);
        fs::remove(seen);
        try {
            auto creds = InstagramCredentialMaterializer::materialize("acct1", keychain, store, scratch.path());
            RealReelpullClient client(tools.manager(), {}, creds.cookiesPath, creds.browserSpec, creds.userAgent,
                                      "1-1");
            EXPECT_EQ(client.enumerate("someone").size(), 1u);
            creds.cleanup();
        } catch (const ReelpullClientError& error) {
            EXPECT_EQ(std::string(exitCode), "4");
            EXPECT_EQ(error.kind(), ReelpullClientError::Kind::subprocessFailed);
        }
        EXPECT_EQ(testsupport::readFile(seen), std::string("600\n") + kCookieText) << exitCode;
        EXPECT_EQ(entries(scratch.path()), 0u) << exitCode;
    }
    for (const auto& line : LogStore::shared().snapshot()) {
        EXPECT_EQ(line.formatted().find("SECRET-SESSION-42"), std::string::npos) << line.formatted();
    }
}
