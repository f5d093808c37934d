#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace quillary::ui {

// A group of sidebar rows; its identity is `id`.
struct SidebarSection {
    std::string id;
    std::optional<std::string> header;
    std::vector<SidebarItem> items;

    // The sidebar's one section, "main": help and settings are in none.
    static const std::vector<SidebarSection>& all();
};

}  // namespace quillary::ui
