#pragma once

#include "QuillaryCore/Instagram/KeychainStore.hpp"

namespace quillary {

// Secrets in the user's keyring (Secret Service), all under one service name.
class SystemKeychainStore : public KeychainStore {
public:
    // The service of the Instagram session cookies.
    static constexpr const char* service = "com.quillary.instagram";

    explicit SystemKeychainStore(std::string serviceName) : service_(std::move(serviceName)) {}

    void set(const SecretBytes& secret, const std::string& account) override;
    std::optional<SecretBytes> get(const std::string& account) override;
    void remove(const std::string& account) override;

    const std::string& serviceName() const { return service_; }

private:
    std::string service_;
};

}  // namespace quillary
