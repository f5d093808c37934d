#include "QuillaryCore/Integrations/WebhookSecrets.hpp"

#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"

namespace quillary {

WebhookSecrets WebhookSecrets::system() { return WebhookSecrets(std::make_shared<SystemKeychainStore>(service)); }

std::optional<std::string> WebhookSecrets::secret(const std::string& id) {
    const std::optional<SecretBytes> bytes = store_->get(id);
    if (!bytes) return std::nullopt;
    return platform::unicode::repairedUTF8(std::string(bytes->begin(), bytes->end()));
}

void WebhookSecrets::setSecret(const std::string& secret, const std::string& id) {
    store_->set(SecretBytes(secret.begin(), secret.end()), id);
}

void WebhookSecrets::deleteSecret(const std::string& id) { store_->remove(id); }

}  // namespace quillary
