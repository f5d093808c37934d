#pragma once

#include <filesystem>
#include <string>

#include "QuillaryCore/Tables/TableLayout.hpp"

// How the user arranged each table's columns, kept in settings.yaml under
// `table_layouts`. Each call reads the file afresh; a save changes only the
// one table's entry of the file as it is now (read, replace, write), so the
// rest of the settings, and any other table, stay as they were on disk.
namespace quillary::ui::TableLayoutStore {

// The stored layout, or the empty one when there is none or the file does
// not read. Never fails.
TableLayout load(const std::string& table, const std::filesystem::path& settingsURL);
TableLayout load(const std::string& table);
// Failures go to the log only; a file that does not read is left untouched.
void save(const std::string& table, const TableLayout& layout, const std::filesystem::path& settingsURL);
void save(const std::string& table, const TableLayout& layout);

}  // namespace quillary::ui::TableLayoutStore
