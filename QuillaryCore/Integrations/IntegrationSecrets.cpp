#include "QuillaryCore/Integrations/IntegrationSecrets.hpp"

#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"

namespace quillary {

IntegrationSecrets IntegrationSecrets::system() {
    return IntegrationSecrets(std::make_shared<SystemKeychainStore>(service));
}

std::optional<std::string> IntegrationSecrets::notionToken() {
    const std::optional<SecretBytes> bytes = store_->get(notionTokenAccount);
    if (!bytes) return std::nullopt;
    return platform::unicode::repairedUTF8(std::string(bytes->begin(), bytes->end()));
}

void IntegrationSecrets::setNotionToken(const std::string& token) {
    store_->set(SecretBytes(token.begin(), token.end()), notionTokenAccount);
}

void IntegrationSecrets::clearNotionToken() { store_->remove(notionTokenAccount); }

}  // namespace quillary
