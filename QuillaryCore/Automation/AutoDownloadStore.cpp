#include "QuillaryCore/Automation/AutoDownloadStore.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"

namespace quillary {

AutoDownloadStore AutoDownloadStore::standard() {
    return AutoDownloadStore(Paths::userDefaultsURL());
}

bool AutoDownloadStore::isEnabled(const std::string& slug) const {
    return defaults_->boolValue(keyPrefix + slug).value_or(false);
}

void AutoDownloadStore::setEnabled(bool enabled, const std::string& slug) const {
    try {
        defaults_->setBool(keyPrefix + slug, enabled);
    } catch (const std::exception& error) {
        Log::error("Automation", "Auto-download switch could not be stored",
                   {{"show", slug}, {"error", LogRedaction::errorLogText(error)}});
    }
}

std::vector<std::string> AutoDownloadStore::enabledSlugs(const std::vector<std::string>& among) const {
    std::vector<std::string> enabled;
    for (const std::string& slug : among) {
        if (isEnabled(slug)) enabled.push_back(slug);
    }
    return enabled;
}

EpisodeStatus AutoDownloadStore::ingestStatus(bool autoDownloadOn) {
    return autoDownloadOn ? EpisodeStatus::pending : EpisodeStatus::deferred;
}

}  // namespace quillary
