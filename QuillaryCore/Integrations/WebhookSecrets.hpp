#pragma once

#include <memory>
#include <optional>
#include <string>

#include "QuillaryCore/Instagram/KeychainStore.hpp"

namespace quillary {

// The webhook signing secrets in the keyring: one item per endpoint under
// `service`, the endpoint's id as account, the secret text's UTF-8 bytes as
// value. Each call may throw the store's KeychainError.
class WebhookSecrets {
public:
    static constexpr const char* service = "com.quillary.webhooks";

    explicit WebhookSecrets(std::shared_ptr<KeychainStore> store) : store_(std::move(store)) {}
    // Over the system keyring's items of `service`.
    static WebhookSecrets system();

    // Nothing when the endpoint has no item; the bytes as UTF-8 (ill-formed
    // sequences as U+FFFD), an empty item as an empty text.
    std::optional<std::string> secret(const std::string& id);
    // Replaces an earlier item.
    void setSecret(const std::string& secret, const std::string& id);
    // A missing item is no failure.
    void deleteSecret(const std::string& id);

private:
    std::shared_ptr<KeychainStore> store_;
};

}  // namespace quillary
