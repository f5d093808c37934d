#include "QuillaryUI/Navigation/SidebarItem.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "QuillaryCore/Navigation/StartupTabMigration.hpp"

namespace quillary::ui {
namespace {

struct ItemRow {
    SidebarItem item;
    std::string_view id;
    std::string_view label;
    std::string_view symbol;
};

constexpr std::array<ItemRow, 8> rows{{
    {SidebarItem::library, "Library", "Library", "books.vertical"},
    {SidebarItem::watchlist, "Keyword Watchlist", "Watchlist", "eye"},
    {SidebarItem::shows, "Shows", "Shows", "rectangle.stack"},
    {SidebarItem::queue, "Queue", "Queue", "tray.full"},
    {SidebarItem::add, "Add", "Add", "plus.circle"},
    {SidebarItem::notifications, "Notifications", "Status", "gauge.medium"},
    {SidebarItem::help, "Help", "Help", "questionmark.circle"},
    {SidebarItem::settings, "Settings", "Settings", "gearshape"},
}};

std::vector<std::string> idsOf(const std::vector<SidebarItem>& items) {
    std::vector<std::string> ids;
    for (SidebarItem item : items) ids.emplace_back(id(item));
    return ids;
}

std::optional<std::vector<std::string>> decodedStrings(const std::string& text) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    std::vector<std::string> entries;
    for (const nlohmann::json& entry : json) {
        if (!entry.is_string()) return std::nullopt;
        entries.push_back(entry.get<std::string>());
    }
    return entries;
}

}  // namespace

const std::vector<SidebarItem>& allSidebarItems() {
    static const std::vector<SidebarItem> items = [] {
        std::vector<SidebarItem> all;
        for (const ItemRow& row : rows) all.push_back(row.item);
        return all;
    }();
    return items;
}

std::optional<SidebarItem> sidebarItemFromRawValue(std::string_view text) {
    for (const ItemRow& row : rows) {
        if (row.id == text) return row.item;
    }
    return std::nullopt;
}

std::string_view id(SidebarItem item) { return rows[size_t(item)].id; }
std::string_view labelKey(SidebarItem item) { return rows[size_t(item)].label; }
std::string_view symbolName(SidebarItem item) { return rows[size_t(item)].symbol; }

const std::vector<SidebarItem>& defaultQuickNavOrder() {
    static const std::vector<SidebarItem> order{SidebarItem::shows,         SidebarItem::add,
                                                SidebarItem::queue,         SidebarItem::notifications,
                                                SidebarItem::library,       SidebarItem::watchlist};
    return order;
}

std::vector<std::string> quickNavOrder(const std::optional<std::string>& persisted) {
    const std::vector<std::string> fallback = idsOf(defaultQuickNavOrder());
    if (!persisted) return fallback;
    const std::optional<std::vector<std::string>> entries = decodedStrings(*persisted);
    if (!entries) return fallback;
    std::vector<std::string> order;
    for (const std::string& entry : *entries) {
        std::string name = entry;
        if (!sidebarItemFromRawValue(name)) {
            auto rename = StartupTabMigration::renames().find(name);
            if (rename == StartupTabMigration::renames().end() || !sidebarItemFromRawValue(rename->second)) continue;
            name = rename->second;
        }
        if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    }
    return order.empty() ? fallback : order;
}

}  // namespace quillary::ui
