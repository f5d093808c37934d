#include "QuillaryUI/Screens/Creator/CreatorProfile.hpp"

namespace quillary::ui {

CreatorProfile CreatorProfile::placeholder() {
    CreatorProfile profile;
    profile.id = "empty";
    profile.initials = "\xE2\x80\x94";
    profile.name = "\xE2\x80\x94";
    return profile;
}

}  // namespace quillary::ui
