#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/Node.hpp"

namespace quillary {

struct ColumnState {
    std::string id;
    bool visible = true;
    // In points.
    double width = 0;
    // Lower comes first; need not be dense.
    std::int64_t order = 0;

    bool operator==(const ColumnState&) const = default;
};

struct SortState {
    std::string columnID;
    bool ascending = true;

    bool operator==(const SortState&) const = default;
};

// The stored columns and sort of one table, kept in the settings by table
// name ("queue", "show-detail-episodes").
struct TableLayout {
    std::vector<ColumnState> columns;
    // Absent: the table's own default order.
    std::optional<SortState> sort;
    // The interface's own JSON, stored and read back untouched.
    std::optional<std::string> customization;

    // `columns` and every column and sort key are required. Throws
    // platform::yaml::DecodingError.
    static TableLayout fromYAML(const platform::yaml::Node& node, const platform::yaml::CodingPath& path);
    platform::yaml::Node toYAML() const;

    // The stored layout reconciled with the columns the table offers now:
    // stored columns still offered keep their state and sequence, new ones
    // follow with their defaults, a sort by a column no longer offered goes.
    TableLayout merge(const std::vector<ColumnState>& available) const;

    bool operator==(const TableLayout&) const = default;
};

}  // namespace quillary
