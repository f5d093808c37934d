#include "QuillaryUI/Components/Table/TableLayoutStore.hpp"

#include <exception>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"

namespace quillary::ui::TableLayoutStore {

TableLayout load(const std::string& table, const std::filesystem::path& settingsURL) {
    try {
        const Settings settings = SettingsStore::load(settingsURL, false);
        auto found = settings.tableLayouts.find(table);
        return found == settings.tableLayouts.end() ? TableLayout{} : found->second;
    } catch (const std::exception&) {
        return {};
    }
}

TableLayout load(const std::string& table) { return load(table, Paths::settingsURL()); }

void save(const std::string& table, const TableLayout& layout, const std::filesystem::path& settingsURL) {
    Settings settings;
    try {
        settings = SettingsStore::load(settingsURL, false);
    } catch (const std::exception&) {
        Log::warn("Tables", "TableLayoutStore: settings not loadable — layout not saved", {{"table", table}});
        return;
    }
    settings.tableLayouts[table] = layout;
    try {
        SettingsStore::save(settings, settingsURL);
        Log::debug("Tables", "Table layout saved", {{"table", table}});
    } catch (const std::exception& error) {
        Log::error("Tables", "TableLayoutStore: save failed", {{"table", table}, {"error", LogRedaction::errorLogText(error)}});
    }
}

void save(const std::string& table, const TableLayout& layout) { save(table, layout, Paths::settingsURL()); }

}  // namespace quillary::ui::TableLayoutStore
