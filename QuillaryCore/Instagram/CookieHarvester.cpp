#include "QuillaryCore/Instagram/CookieHarvester.hpp"

#include <fmt/format.h>

#include "Platform/Http/UrlComponents.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Instagram/InstagramAccountId.hpp"

namespace quillary {
namespace {

bool breaksTheFile(const std::string& field) { return field.find_first_of("\t\r\n") != std::string::npos; }

bool isWritable(const HTTPCookie& cookie) {
    return !breaksTheFile(cookie.name) && !breaksTheFile(cookie.value) && !breaksTheFile(cookie.domain) &&
           !breaksTheFile(cookie.path);
}

long long expirySeconds(const HTTPCookie& cookie) {
    if (!cookie.expiresDate) return 0;
    // Fractions are cut off towards the earlier second, as a whole-second
    // cookie file expects.
    auto seconds = std::chrono::floor<std::chrono::seconds>(cookie.expiresDate->time_since_epoch());
    return static_cast<long long>(seconds.count());
}

std::string cookieLine(const HTTPCookie& cookie) {
    return fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}", cookie.domain, cookie.domain.starts_with(".") ? "TRUE" : "FALSE",
                       cookie.path, cookie.isSecure ? "TRUE" : "FALSE", expirySeconds(cookie), cookie.name,
                       cookie.value);
}

bool isInstagramHost(const std::string& host) {
    std::string lower = platform::unicode::lowercased(host);
    const std::string domain = CookieHarvester::instagramDomain;
    return lower == domain || lower.ends_with("." + domain);
}

bool hasSession(const std::vector<HTTPCookie>& cookies) {
    for (const HTTPCookie& cookie : cookies) {
        if (cookie.name == "sessionid" && !cookie.value.empty()) return true;
    }
    return false;
}

}  // namespace

std::string CookieHarvester::keychainAccount(std::string_view accountId) {
    InstagramAccountId::requirePlain(accountId);
    return keychainAccountPrefix + std::string(accountId);
}

std::string CookieHarvester::netscapeCookieFile(const std::vector<HTTPCookie>& cookies) {
    std::string text = "# Netscape HTTP Cookie File";
    for (const HTTPCookie& cookie : cookies) {
        if (isWritable(cookie)) text += "\n" + cookieLine(cookie);
    }
    return text;
}

void CookieHarvester::storeCookies(const std::vector<HTTPCookie>& cookies, std::string_view accountId,
                                   KeychainStore& keychain) {
    std::string account = keychainAccount(accountId);
    std::string text = netscapeCookieFile(cookies);
    keychain.set(SecretBytes(text.begin(), text.end()), account);
}

std::optional<std::string> CookieHarvester::loadCookieFileText(std::string_view accountId, KeychainStore& keychain) {
    if (!InstagramAccountId::isPlain(accountId)) return std::nullopt;
    std::optional<SecretBytes> bytes;
    try {
        bytes = keychain.get(keychainAccount(accountId));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (!platform::unicode::isValidUTF8(text)) return std::nullopt;
    return text;
}

void CookieHarvester::deleteCookies(std::string_view accountId, KeychainStore& keychain) {
    keychain.remove(keychainAccount(accountId));
}

bool CookieHarvester::isLoginComplete(std::string_view currentURL, const std::vector<HTTPCookie>& cookies) {
    auto url = platform::http::UrlComponents::parse(currentURL);
    if (!url || !url->host || !isInstagramHost(*url->host)) return false;
    std::string path = platform::unicode::lowercased(platform::http::percentDecoded(url->path));
    for (const char* refused : {"challenge", "checkpoint", "accounts/login"}) {
        if (path.find(refused) != std::string::npos) return false;
    }
    if (!path.empty() && path != "/") return false;
    return hasSession(cookies);
}

}  // namespace quillary
