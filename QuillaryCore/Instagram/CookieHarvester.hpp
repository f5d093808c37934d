#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Instagram/HTTPCookie.hpp"
#include "QuillaryCore/Instagram/KeychainStore.hpp"

namespace quillary {

// Takes the Instagram sign-in cookies out of the login window and keeps them
// in the keychain as a Netscape cookie file, one item per pool account.
class CookieHarvester {
public:
    static constexpr const char* keychainAccountPrefix = "ig_cookies_";
    static constexpr const char* instagramDomain = "instagram.com";

    // "ig_cookies_" + the account id. Throws InstagramAccountIdError for an
    // id that is not plain.
    static std::string keychainAccount(std::string_view accountId);

    // The header line, then one tab-separated line per cookie. A cookie with
    // a tab or line break in a field cannot be written without corrupting the
    // file, so it is left out.
    static std::string netscapeCookieFile(const std::vector<HTTPCookie>& cookies);

    // Throws InstagramAccountIdError and the keychain's error.
    static void storeCookies(const std::vector<HTTPCookie>& cookies, std::string_view accountId,
                             KeychainStore& keychain);
    // None for a missing item, a keychain failure, bytes that are not UTF-8
    // or an id that is not plain; never throws.
    static std::optional<std::string> loadCookieFileText(std::string_view accountId, KeychainStore& keychain);
    // Throws InstagramAccountIdError and the keychain's error.
    static void deleteCookies(std::string_view accountId, KeychainStore& keychain);

    // True on the Instagram home page once a non-empty "sessionid" cookie
    // exists; challenge, checkpoint and login pages never count.
    static bool isLoginComplete(std::string_view currentURL, const std::vector<HTTPCookie>& cookies);
};

}  // namespace quillary
