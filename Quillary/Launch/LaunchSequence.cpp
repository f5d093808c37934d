#include "Quillary/Launch/LaunchSequence.hpp"

#include <cstdio>

#include "Quillary/Launch/AppDataMigration.hpp"
#include "Quillary/Launch/OneOffBackfillMigration.hpp"
#include "Quillary/Launch/SystemKeychainMigrationStore.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Integrations/WebhookSecretsMigration.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryUI/Localisation/Localised.hpp"

namespace quillary::app::LaunchSequence {
namespace {

// The process's own console, apart from quillary.log.
void console(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

Settings settingsOrDefaults() {
    try {
        return SettingsStore::load(Paths::settingsURL(), false);
    } catch (const std::exception&) {
        return Settings{};
    }
}

}  // namespace

std::optional<std::string> snapshotDirectory(const std::vector<std::string>& arguments) {
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (arguments[index] != "--snapshot") continue;
        if (index + 1 < arguments.size()) return arguments[index + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> schemeLinks(const std::vector<std::string>& arguments) {
    std::vector<std::string> links;
    for (const std::string& argument : arguments) {
        if (argument.rfind("quillary:", 0) == 0) links.push_back(argument);
    }
    return links;
}

Launched runMigrationsAndLanguage() {
    AppDataMigration migration(Paths::userDataDirWithoutCreating(), Paths::legacyDataDir());
    console("AppDataMigration (dir): " + migration.runIfNeeded().text());
    SystemKeychainMigrationStore keychain;
    migration.migrateKeychainIfNeeded(keychain);
    WebhookSecrets webhookSecrets = WebhookSecrets::system();
    const int secrets = WebhookSecretsMigration::run(Paths::settingsURL(), webhookSecrets);
    console("WebhookSecretsMigration: migrated " + std::to_string(secrets) + " secret(s)");
    const int oneOffs = OneOffBackfillMigration::run(Paths::watchlistURL());
    console("OneOffBackfillMigration: upgraded " + std::to_string(oneOffs) + " legacy one-off(s)");
    const Settings settings = settingsOrDefaults();
    const std::string effective = ui::Localised::configure(settings.appLanguage);
    Log::info("Localisation", "Localisation: resolved UI language at launch",
              {{"app_language", settings.appLanguage}, {"effective", effective}});
    return Launched{settings, effective};
}

}  // namespace quillary::app::LaunchSequence
