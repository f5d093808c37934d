#include "QuillaryUI/Navigation/SidebarSizingProbe.hpp"

#include <algorithm>

#include <QFontMetricsF>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/SidebarItemRow.hpp"
#include "QuillaryUI/Navigation/SidebarSection.hpp"
#include "QuillaryUI/Navigation/SidebarSystemButton.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui::SidebarSizingProbe {

double width(const std::function<SidebarBadge(SidebarItem)>& badge) {
    constexpr double wordmarkMargin = 14;
    constexpr double listMargin = 12;
    double widest = 2 * wordmarkMargin + QFontMetricsF(ZezudFont::system(18, QFont::Bold)).horizontalAdvance(L("quillary"));
    for (const SidebarSection& section : SidebarSection::all()) {
        for (SidebarItem item : section.items) {
            const SidebarBadge shown = badge ? badge(item) : SidebarBadge::none();
            widest = std::max(widest, 2 * listMargin + SidebarItemRow::naturalWidth(item, shown));
        }
    }
    for (SidebarItem item : {SidebarItem::settings, SidebarItem::help}) {
        widest = std::max(widest, 2 * listMargin + SidebarSystemButton::naturalWidth(item));
    }
    return widest;
}

}  // namespace quillary::ui::SidebarSizingProbe
