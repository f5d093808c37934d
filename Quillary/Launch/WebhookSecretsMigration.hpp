#pragma once

#include <filesystem>

#include "QuillaryCore/Instagram/KeychainStore.hpp"

// Moves webhook signing secrets that an older version kept in settings.yaml
// into the keyring, one item per webhook id, and blanks them in the file.
namespace quillary::app::WebhookSecretsMigration {

// The keyring service of the webhook secrets.
inline constexpr const char* service = "com.quillary.webhooks";

// The number of secrets moved (also when the settings could not be saved
// afterwards); 0 when the settings cannot be read. Never throws.
int run(const std::filesystem::path& settingsURL, KeychainStore& secrets);

}  // namespace quillary::app::WebhookSecretsMigration
