#pragma once

#include <functional>

#include "QuillaryUI/Navigation/SidebarBadge.hpp"
#include "QuillaryUI/Navigation/SidebarItem.hpp"

// The width the sidebar's content needs: the widest of the wordmark, the
// tab rows (in the selected weight, with their badges of the moment) and
// the two system rows, each at its natural width with its margins. The
// shell turns it into the column width.
namespace quillary::ui::SidebarSizingProbe {

double width(const std::function<SidebarBadge(SidebarItem)>& badge);

}  // namespace quillary::ui::SidebarSizingProbe
