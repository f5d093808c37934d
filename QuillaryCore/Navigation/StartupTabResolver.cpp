#include "QuillaryCore/Navigation/StartupTabResolver.hpp"

namespace quillary::StartupTabResolver {

std::string resolve(bool openOnLastUsed, const std::optional<std::string>& lastUsed, const std::string& explicitTab,
                    const std::string& fallback) {
    std::string candidate = openOnLastUsed ? lastUsed.value_or("") : explicitTab;
    return candidate.empty() ? fallback : candidate;
}

}  // namespace quillary::StartupTabResolver
