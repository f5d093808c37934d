#include "QuillaryCore/Integrations/IntegrationTarget.hpp"

namespace quillary {

std::string_view rawValue(IntegrationTarget target) {
    switch (target) {
        case IntegrationTarget::notion: return "notion";
    }
    return "notion";
}

std::optional<IntegrationTarget> integrationTargetFromRawValue(std::string_view text) {
    if (text == rawValue(IntegrationTarget::notion)) return IntegrationTarget::notion;
    return std::nullopt;
}

}  // namespace quillary
