#pragma once

#include <memory>
#include <optional>
#include <string>

#include "QuillaryCore/Instagram/KeychainStore.hpp"
#include "QuillaryCore/Integrations/NotionTokenProviding.hpp"

namespace quillary {

// The integration tokens in the keyring: the Notion token under the account
// "notion.token" of the service callers open the store for (`service`).
// Never a file. Each call may throw the store's KeychainError.
class IntegrationSecrets : public NotionTokenProviding {
public:
    static constexpr const char* service = "com.quillary.integrations";
    static constexpr const char* notionTokenAccount = "notion.token";

    explicit IntegrationSecrets(std::shared_ptr<KeychainStore> store) : store_(std::move(store)) {}
    // Over the system keyring's item of `service`.
    static IntegrationSecrets system();

    // The stored bytes as UTF-8 (ill-formed sequences as U+FFFD), untrimmed.
    std::optional<std::string> notionToken() override;
    // The text's bytes exactly as given, replacing an earlier token.
    void setNotionToken(const std::string& token);
    // A missing token is no failure.
    void clearNotionToken();

private:
    std::shared_ptr<KeychainStore> store_;
};

}  // namespace quillary
