#include "QuillaryCore/Automation/ForceTranscribeStore.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"

namespace quillary {

ForceTranscribeStore::ForceTranscribeStore(std::shared_ptr<platform::userdefaults::UserDefaults> defaults)
    : defaults(std::move(defaults)) {}

ForceTranscribeStore ForceTranscribeStore::standard() {
    return ForceTranscribeStore(std::make_shared<platform::userdefaults::UserDefaults>(Paths::userDefaultsURL()));
}

bool ForceTranscribeStore::isForced(const std::string& guid) const {
    return defaults->boolValue(key(guid)).value_or(false);
}

void ForceTranscribeStore::setForced(const std::string& guid) const {
    try {
        defaults->setBool(key(guid), true);
    } catch (const std::exception& error) {
        Log::error("Pipeline", "Force-transcribe flag could not be stored",
                   {{"guid", guid}, {"error", LogRedaction::errorLogText(error)}});
    }
}

void ForceTranscribeStore::clear(const std::string& guid) const {
    try {
        defaults->remove(key(guid));
    } catch (const std::exception& error) {
        Log::error("Pipeline", "Force-transcribe flag could not be cleared",
                   {{"guid", guid}, {"error", LogRedaction::errorLogText(error)}});
    }
}

}  // namespace quillary
