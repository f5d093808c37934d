#include "Quillary/Launch/WebhookSecretsMigration.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"

namespace quillary::app::WebhookSecretsMigration {

int run(const std::filesystem::path& settingsURL, KeychainStore& secrets) {
    std::error_code missing;
    if (!std::filesystem::exists(settingsURL, missing)) return 0;
    Settings settings;
    try {
        settings = SettingsStore::load(settingsURL, false);
    } catch (const std::exception&) {
        return 0;
    }
    int moved = 0;
    for (WebhookEntry& webhook : settings.webhooks) {
        if (webhook.secret.empty()) continue;
        try {
            secrets.set(SecretBytes(webhook.secret.begin(), webhook.secret.end()), webhook.id);
            webhook.secret.clear();
            ++moved;
        } catch (const std::exception& error) {
            Log::warn("Privacy", "WebhookSecretsMigration: failed to migrate secret",
                      {{"id", webhook.id}, {"error", LogRedaction::errorLogText(error)}});
        }
    }
    if (moved == 0) return 0;
    try {
        SettingsStore::save(settings, settingsURL);
        Log::info("Privacy", "WebhookSecretsMigration: migrated " + std::to_string(moved) + " secrets to Keychain");
    } catch (const std::exception&) {
        Log::warn("Privacy", "WebhookSecretsMigration: failed to save settings after migration");
    }
    return moved;
}

}  // namespace quillary::app::WebhookSecretsMigration
