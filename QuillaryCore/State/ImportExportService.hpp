#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/State/ExportEnvelope.hpp"
#include "QuillaryCore/State/ImportExportError.hpp"
#include "QuillaryCore/State/ImportPreview.hpp"
#include "QuillaryCore/State/Watchlist.hpp"

namespace quillary {

// Export bundles of the settings, the followed shows or both with the
// library's episodes, and the preview and writing of an import. Stateless:
// the writers return the document's bytes and the readers take bytes; which
// files they go to is the caller's business. The bundle's stamp is the
// export's moment as TimeText::utcSeconds renders it.
class ImportExportService {
public:
    ImportExportService() = delete;

    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::int64_t minimumSupportedVersion = 1;
    static constexpr std::int64_t maximumSupportedVersion = 1;
    static constexpr std::string_view appName = "quillary";

    // Pretty-printed JSON with sorted keys; webhook secrets are written
    // empty. Throw ImportExportError (encodingFailed).
    static std::string encodeSettings(const Settings& settings, const std::string& exportedAt);
    static std::string encodeSubscriptions(const Watchlist& watchlist, const std::string& exportedAt);
    static std::string encodeFullBundle(const Settings& settings, const Watchlist& watchlist,
                                        const std::vector<Episode>& episodes, const std::string& exportedAt);

    // The whole document is read first, then its app and version are
    // checked. Throws ImportExportError: wrongApp, unsupportedVersion or
    // decodingFailed.
    static ExportEnvelope decodeEnvelope(std::string_view bytes);
    // Also throw wrongKind (a full bundle included) and payloadMismatch.
    static Settings decodeSettings(std::string_view bytes);
    static Watchlist decodeSubscriptions(std::string_view bytes);

    // A copy with every webhook secret empty; logs how many it emptied.
    static Settings redactedSettings(const Settings& settings);

    // The compared fields that differ, in the card's fixed order.
    static std::vector<SettingsFieldDiff> diffSettings(const Settings& imported, const Settings& current);
    // One row per slug of either list: added, changed, unchanged, then
    // removed. A slug listed twice counts once, with its last show.
    static std::vector<ShowDiff> diffSubscriptions(const Watchlist& imported, const Watchlist& current);
    // The current shows in place, each replaced by the imported show of its
    // slug; imported shows of new slugs follow in file order. Of a slug the
    // file lists twice, the last show stands at the first one's place.
    static Watchlist mergeSubscriptions(const Watchlist& imported, const Watchlist& current);

    // Writes the record as settings.yaml holds it, through a temporary file
    // beside it that replaces it in one step; imported webhook secrets are
    // dropped (they belong in the keyring). Throws the file system's or the
    // encoder's error and leaves the file as it was.
    static void applySettings(const Settings& settings, const std::filesystem::path& url);
    // Re-slugs the imported shows as the followed-shows store does, merges
    // them into `current` or takes them alone, and saves under the file's
    // exclusive lock. The shrink guard refuses a destructive merge and lets
    // an overwrite through once the fuller file has been copied aside.
    // Throws Watchlist::WriteError or the lock's, the load's or the write's
    // error.
    static void applySubscriptions(const Watchlist& imported, SubscriptionImportMode mode, const Watchlist& current,
                                   const std::filesystem::path& url);

private:
    // A copy with every webhook secret empty; when it emptied any, logs the
    // message with their count.
    static Settings withoutWebhookSecrets(const Settings& settings, const std::string& message);
};

}  // namespace quillary
