#include "QuillaryUI/Navigation/SidebarSection.hpp"

namespace quillary::ui {

const std::vector<SidebarSection>& SidebarSection::all() {
    static const std::vector<SidebarSection> sections{{"main", std::nullopt, defaultQuickNavOrder()}};
    return sections;
}

}  // namespace quillary::ui
