#include "QuillaryCore/Automation/NextStepBarDismissalStore.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"

namespace quillary {

NextStepBarDismissalStore NextStepBarDismissalStore::standard() {
    return NextStepBarDismissalStore(std::make_shared<platform::userdefaults::UserDefaults>(Paths::userDefaultsURL()));
}

std::optional<std::string> NextStepBarDismissalStore::dismissedFingerprint() const {
    return defaults_->stringValue(key);
}

void NextStepBarDismissalStore::dismiss(const std::string& fingerprint) const {
    try {
        defaults_->setString(key, fingerprint);
    } catch (const std::exception& error) {
        Log::warn("ShowsView", "Next-step bar dismissal could not be stored",
                  {{"error", LogRedaction::errorLogText(error)}});
    }
}

}  // namespace quillary
