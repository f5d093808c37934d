#include "QuillaryCore/Integrations/WebhookSecretsMigration.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"

namespace quillary::WebhookSecretsMigration {
namespace {

constexpr const char* component = "Privacy";

// Blanks each secret that reached the keyring; stops at the first refusal,
// which would only repeat for every entry after it.
int moveSecrets(Settings& settings, WebhookSecrets& secrets) {
    int moved = 0;
    for (WebhookEntry& webhook : settings.webhooks) {
        if (webhook.secret.empty()) continue;
        try {
            secrets.setSecret(webhook.secret, webhook.id);
        } catch (const std::exception& error) {
            Log::warn(component,
                      "WebhookSecretsMigration: failed to migrate secret — the keyring is unavailable; the remaining "
                      "secrets stay in settings.yaml until a later launch",
                      {{"id", webhook.id}, {"error", LogRedaction::errorLogText(error)}});
            return moved;
        }
        webhook.secret.clear();
        ++moved;
    }
    return moved;
}

}  // namespace

int run(const std::filesystem::path& settingsURL, WebhookSecrets& secrets) {
    std::error_code missing;
    if (!std::filesystem::exists(settingsURL, missing)) return 0;
    Settings settings;
    try {
        settings = SettingsStore::load(settingsURL, false);
    } catch (const std::exception&) {
        return 0;
    }
    const int moved = moveSecrets(settings, secrets);
    if (moved == 0) return 0;
    try {
        SettingsStore::save(settings, settingsURL);
        Log::info(component, "WebhookSecretsMigration: migrated " + std::to_string(moved) + " secrets to Keychain",
                  {{"count", std::to_string(moved)}});
    } catch (const std::exception& error) {
        Log::warn(component, "WebhookSecretsMigration: failed to save settings after migration",
                  {{"error", LogRedaction::errorLogText(error)}});
    }
    return moved;
}

}  // namespace quillary::WebhookSecretsMigration
