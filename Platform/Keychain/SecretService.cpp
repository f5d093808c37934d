#include "Platform/Keychain/SecretService.hpp"

#include <libsecret/secret.h>

#include <fmt/format.h>

namespace platform::keychain {
namespace {

const SecretSchema* schema() {
    static const SecretSchema quillarySchema = {
        "com.quillary.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &quillarySchema;
}

class Attributes {
public:
    Attributes(const std::string& service, const std::string& account)
        : table_(secret_attributes_build(schema(), "service", service.c_str(), "account", account.c_str(), nullptr)) {}
    ~Attributes() { g_hash_table_unref(table_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* get() const { return table_; }

private:
    GHashTable* table_;
};

[[noreturn]] void fail(GError* error, const char* action) {
    const int code = error != nullptr ? error->code : -1;
    std::string reason = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    throw SecretServiceError(
        code, fmt::format("The system keyring could not {} a secret ({}). Make sure a Secret Service such as "
                          "GNOME Keyring or KWallet is running and unlocked.",
                          action, reason));
}

}  // namespace

void SecretService::store(const std::string& service, const std::string& account,
                          const std::vector<std::uint8_t>& secret) {
    clear(service, account);
    Attributes attributes(service, account);
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                          static_cast<gssize>(secret.size()), "application/octet-stream");
    const std::string label = fmt::format("Quillary {} {}", service, account);
    GError* error = nullptr;
    gboolean stored = secret_service_store_sync(nullptr, schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                label.c_str(), value, nullptr, &error);
    secret_value_unref(value);
    if (!stored) fail(error, "store");
}

std::optional<std::vector<std::uint8_t>> SecretService::lookup(const std::string& service,
                                                               const std::string& account) {
    Attributes attributes(service, account);
    GError* error = nullptr;
    SecretValue* value = secret_service_lookup_sync(nullptr, schema(), attributes.get(), nullptr, &error);
    if (error != nullptr) fail(error, "read");
    if (value == nullptr) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::vector<std::uint8_t> secret(reinterpret_cast<const std::uint8_t*>(bytes),
                                     reinterpret_cast<const std::uint8_t*>(bytes) + length);
    secret_value_unref(value);
    return secret;
}

void SecretService::clear(const std::string& service, const std::string& account) {
    Attributes attributes(service, account);
    GError* error = nullptr;
    secret_service_clear_sync(nullptr, schema(), attributes.get(), nullptr, &error);
    if (error != nullptr) fail(error, "remove");
}

}  // namespace platform::keychain

namespace platform::keychain {

void SecretService::clearService(const std::string& service) {
    GHashTable* attributes = secret_attributes_build(schema(), "service", service.c_str(), nullptr);
    GError* error = nullptr;
    secret_service_clear_sync(nullptr, schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) fail(error, "remove");
}

}  // namespace platform::keychain

namespace platform::keychain {

std::vector<std::string> SecretService::accounts(const std::string& service) {
    GHashTable* attributes = secret_attributes_build(schema(), "service", service.c_str(), nullptr);
    GError* error = nullptr;
    GList* items = secret_service_search_sync(nullptr, schema(), attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) fail(error, "list");
    std::vector<std::string> found;
    for (GList* entry = items; entry != nullptr; entry = entry->next) {
        GHashTable* itemAttributes = secret_item_get_attributes(static_cast<SecretItem*>(entry->data));
        const auto* account = static_cast<const gchar*>(g_hash_table_lookup(itemAttributes, "account"));
        if (account != nullptr) found.emplace_back(account);
        g_hash_table_unref(itemAttributes);
    }
    g_list_free_full(items, g_object_unref);
    return found;
}

}  // namespace platform::keychain
