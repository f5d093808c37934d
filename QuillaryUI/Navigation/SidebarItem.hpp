#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillary::ui {

// The eight destinations of the main window. The raw value is the stable
// id that is stored (start-up tab, quick-navigation order).
enum class SidebarItem { library, watchlist, shows, queue, add, notifications, help, settings };

const std::vector<SidebarItem>& allSidebarItems();
std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view text);
std::string_view id(SidebarItem item);
// The English lookup key of the label ("Watchlist", "Status" differ from the id).
std::string_view labelKey(SidebarItem item);
std::string_view symbolName(SidebarItem item);

const std::vector<SidebarItem>& defaultQuickNavOrder();
// The stored order (a JSON array of ids, under "quillary.quickNavOrder"),
// cleaned: old tab names renamed, unknown names and repeats dropped; the
// default order when nothing usable is left.
std::vector<std::string> quickNavOrder(const std::optional<std::string>& persisted);

}  // namespace quillary::ui
