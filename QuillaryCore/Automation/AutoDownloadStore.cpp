#include "QuillaryCore/Automation/AutoDownloadStore.hpp"

#include "QuillaryCore/Foundation/Paths.hpp"

namespace quillary {

AutoDownloadStore AutoDownloadStore::standard() {
    return AutoDownloadStore(Paths::userDefaultsURL());
}

bool AutoDownloadStore::isEnabled(const std::string& slug) const {
    return defaults_->boolValue(keyPrefix + slug).value_or(false);
}

}  // namespace quillary
