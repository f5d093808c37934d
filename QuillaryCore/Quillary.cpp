#include "QuillaryCore/Quillary.hpp"

namespace quillary::Quillary {

std::string version() {
#ifdef QUILLARY_VERSION
    return QUILLARY_VERSION;
#else
    return "2.0.4";
#endif
}

std::string build() {
#ifdef QUILLARY_BUILD
    return QUILLARY_BUILD;
#else
    return "0";
#endif
}

std::string versionDisplay() { return versionDisplay(version(), build()); }

std::string versionDisplay(const std::string& version, const std::string& build) {
    return build == "0" ? version : version + " (" + build + ")";
}

}  // namespace quillary::Quillary
