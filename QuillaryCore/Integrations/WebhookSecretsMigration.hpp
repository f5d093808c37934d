#pragma once

#include <filesystem>

#include "QuillaryCore/Integrations/WebhookSecrets.hpp"

// Moves webhook signing secrets that an older version kept in settings.yaml
// into the keyring, one item per webhook id, and blanks them in the file.
namespace quillary::WebhookSecretsMigration {

// The number of secrets moved (also when the settings could not be saved
// afterwards); 0 when the settings cannot be read. Never throws. The first
// keyring refusal (no Secret Service, a locked keyring) is logged once and
// ends the run: the secrets left in the file move at a later launch, and
// the file is saved only when at least one secret reached the keyring.
int run(const std::filesystem::path& settingsURL, WebhookSecrets& secrets);

}  // namespace quillary::WebhookSecretsMigration
