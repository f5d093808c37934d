#include "QuillaryUI/Updates/UpdateResumeMarker.hpp"

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

namespace quillary::ui {

bool UpdateResumeMarker::isSet() const { return defaults_.boolValue(key).value_or(false); }

void UpdateResumeMarker::set() {
    try {
        defaults_.setBool(key, true);
    } catch (const std::exception& error) {
        Log::error("Update", "Update: could not write the resume marker", {{"error", LogRedaction::errorLogText(error)}});
    }
}

void UpdateResumeMarker::clear() {
    try {
        defaults_.remove(key);
    } catch (const std::exception& error) {
        Log::error("Update", "Update: could not remove the resume marker", {{"error", LogRedaction::errorLogText(error)}});
    }
}

}  // namespace quillary::ui
