#include "QuillaryCore/Instagram/InstagramAccountId.hpp"

namespace quillary {
namespace {

bool isPlainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

}  // namespace

InstagramAccountIdError::InstagramAccountIdError(std::string accountId)
    : platform::Error("The Instagram account id \"" + accountId +
                      "\" cannot be used: ids are 1 to 64 letters, digits, \"_\", \"-\" or \".\". "
                      "Remove the account and connect it again."),
      accountId_(std::move(accountId)) {}

bool InstagramAccountId::isPlain(std::string_view accountId) {
    if (accountId.empty() || accountId.size() > 64 || accountId.front() == '.') return false;
    for (char c : accountId) {
        if (!isPlainCharacter(c)) return false;
    }
    return true;
}

void InstagramAccountId::requirePlain(std::string_view accountId) {
    if (!isPlain(accountId)) throw InstagramAccountIdError(std::string(accountId));
}

std::string InstagramAccountIdError::logDescription() const { return "invalid(\"" + accountId_ + "\")"; }

}  // namespace quillary
