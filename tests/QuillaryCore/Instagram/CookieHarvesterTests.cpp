#include "QuillaryCore/Instagram/CookieHarvester.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/InstagramAccountId.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"

using namespace quillary;

namespace {

using std::chrono::system_clock;

HTTPCookie cookie(std::string name, std::string value, std::string domain = ".instagram.com") {
    return HTTPCookie{std::move(name), std::move(value), std::move(domain), "/", false, std::nullopt};
}

// A keychain that fails every call, as a locked keyring does.
class FailingKeychain : public KeychainStore {
public:
    void set(const SecretBytes&, const std::string&) override { fail(); }
    std::optional<SecretBytes> get(const std::string&) override { fail(); }
    void remove(const std::string&) override { fail(); }

private:
    [[noreturn]] static void fail() { throw KeychainError(KeychainErrorKind::unexpectedStatus, 9, "locked"); }
};

}  // namespace

TEST(CookieHarvester, WritesNetscapeCookieFiles) {
    HTTPCookie secure = cookie("sessionid", "abc%3A1");
    secure.isSecure = true;
    secure.expiresDate = system_clock::time_point(std::chrono::milliseconds(1700000000900));
    HTTPCookie hostOnly = cookie("csrftoken", "x", "www.instagram.com");
    hostOnly.path = "/p/";

    EXPECT_EQ(CookieHarvester::netscapeCookieFile({secure, hostOnly}),
              "# Netscape HTTP Cookie File\n"
              ".instagram.com\tTRUE\t/\tTRUE\t1700000000\tsessionid\tabc%3A1\n"
              "www.instagram.com\tFALSE\t/p/\tFALSE\t0\tcsrftoken\tx");
    EXPECT_EQ(CookieHarvester::netscapeCookieFile({}), "# Netscape HTTP Cookie File");
}

TEST(CookieHarvester, LeavesOutCookiesThatWouldAddLines) {
    // A value with a line break would otherwise plant a cookie of its own.
    HTTPCookie planted = cookie("a", "1\n.evil.example\tTRUE\t/\tFALSE\t0\tsessionid\tstolen");
    HTTPCookie tabbed = cookie("b\tc", "2");
    EXPECT_EQ(CookieHarvester::netscapeCookieFile({planted, cookie("ok", "3"), tabbed}),
              "# Netscape HTTP Cookie File\n.instagram.com\tTRUE\t/\tFALSE\t0\tok\t3");
}

TEST(CookieHarvester, KeepsOneKeychainItemPerAccount) {
    InMemoryKeychainStore keychain;
    CookieHarvester::storeCookies({cookie("sessionid", "s1")}, "acct-1", keychain);
    EXPECT_TRUE(keychain.get("ig_cookies_acct-1"));
    EXPECT_EQ(CookieHarvester::loadCookieFileText("acct-1", keychain),
              "# Netscape HTTP Cookie File\n.instagram.com\tTRUE\t/\tFALSE\t0\tsessionid\ts1");
    EXPECT_EQ(CookieHarvester::loadCookieFileText("acct-2", keychain), std::nullopt);

    keychain.set(SecretBytes{0xff, 0xfe}, "ig_cookies_broken");
    EXPECT_EQ(CookieHarvester::loadCookieFileText("broken", keychain), std::nullopt);

    CookieHarvester::deleteCookies("acct-1", keychain);
    EXPECT_EQ(CookieHarvester::loadCookieFileText("acct-1", keychain), std::nullopt);
    EXPECT_NO_THROW(CookieHarvester::deleteCookies("acct-1", keychain));

    FailingKeychain failing;
    EXPECT_EQ(CookieHarvester::loadCookieFileText("acct-1", failing), std::nullopt);
    EXPECT_THROW(CookieHarvester::storeCookies({}, "acct-1", failing), KeychainError);
    EXPECT_THROW(CookieHarvester::deleteCookies("acct-1", failing), KeychainError);
}

TEST(CookieHarvester, OnlyPlainAccountIdsNameAnItem) {
    InMemoryKeychainStore keychain;
    const std::vector<std::string> refused = {"", "../x", "a/b", ".hidden", "a b", "a\nb", std::string(65, 'a')};
    for (const std::string& id : refused) {
        EXPECT_FALSE(InstagramAccountId::isPlain(id)) << id;
        EXPECT_THROW(CookieHarvester::storeCookies({}, id, keychain), InstagramAccountIdError) << id;
        EXPECT_THROW(CookieHarvester::deleteCookies(id, keychain), InstagramAccountIdError) << id;
        EXPECT_EQ(CookieHarvester::loadCookieFileText(id, keychain), std::nullopt) << id;
    }
    const std::vector<std::string> plain = {"a", "acct_1", "A-b.c", std::string(64, 'z')};
    for (const std::string& id : plain) {
        EXPECT_TRUE(InstagramAccountId::isPlain(id)) << id;
    }
}

TEST(CookieHarvester, LoginIsCompleteOnlyOnTheSignedInHomePage) {
    const std::vector<HTTPCookie> signedIn = {cookie("csrftoken", "t"), cookie("sessionid", "s", "elsewhere")};
    struct Case {
        const char* url;
        std::vector<HTTPCookie> cookies;
        bool complete;
    };
    const Case cases[] = {
        {"https://www.instagram.com/", signedIn, true},
        {"https://instagram.com", signedIn, true},
        {"https://WWW.Instagram.COM/", signedIn, true},
        {"https://www.instagram.com/", {cookie("csrftoken", "t")}, false},
        {"https://www.instagram.com/", {cookie("sessionid", "")}, false},
        {"https://www.instagram.com/", {cookie("SessionID", "s")}, false},
        {"https://www.instagram.com/challenge/", signedIn, false},
        {"https://www.instagram.com/Challenge", signedIn, false},
        {"https://www.instagram.com/accounts/login/?next=/", signedIn, false},
        {"https://www.instagram.com/checkpoint/x", signedIn, false},
        {"https://www.instagram.com/someone/", signedIn, false},
        {"https://notinstagram.com/", signedIn, false},
        {"https://instagram.com.evil.example/", signedIn, false},
        {"instagram.com/", signedIn, false},
        {"", signedIn, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CookieHarvester::isLoginComplete(c.url, c.cookies), c.complete) << c.url;
    }
}
