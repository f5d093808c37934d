#include "QuillaryCore/Tables/TableLayout.hpp"

#include <algorithm>
#include <set>

#include "Platform/YAML/KeyedReader.hpp"

namespace quillary {

using platform::yaml::CodingPath;
using platform::yaml::KeyedReader;
using platform::yaml::Node;

namespace {

ColumnState columnFromYAML(const Node& node, const CodingPath& path) {
    KeyedReader reader(node, path);
    return ColumnState{reader.requiredText("id"), reader.requiredBoolean("visible"), reader.requiredReal("width"),
                       reader.requiredInteger("order")};
}

SortState sortFromYAML(const Node& node, const CodingPath& path) {
    KeyedReader reader(node, path);
    return SortState{reader.requiredText("columnID"), reader.requiredBoolean("ascending")};
}

}  // namespace

TableLayout TableLayout::fromYAML(const Node& node, const CodingPath& path) {
    KeyedReader reader(node, path);
    CodingPath columnsPath = reader.pathTo("columns");
    const auto& columns = platform::yaml::readSequence(reader.requiredValue("columns"), columnsPath);
    TableLayout layout;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        layout.columns.push_back(columnFromYAML(columns[i], platform::yaml::indexPath(columnsPath, i)));
    }
    if (const Node* sort = reader.value("sort")) layout.sort = sortFromYAML(*sort, reader.pathTo("sort"));
    layout.customization = reader.text("customization");
    return layout;
}

Node TableLayout::toYAML() const {
    Node columnNodes = Node::sequence();
    for (const ColumnState& column : columns) {
        Node node = Node::mapping();
        node.set("id", Node::text(column.id));
        node.set("visible", Node::boolean(column.visible));
        node.set("width", Node::real(column.width));
        node.set("order", Node::integer(column.order));
        columnNodes.append(std::move(node));
    }
    Node node = Node::mapping();
    node.set("columns", std::move(columnNodes));
    if (sort) {
        Node sortNode = Node::mapping();
        sortNode.set("columnID", Node::text(sort->columnID));
        sortNode.set("ascending", Node::boolean(sort->ascending));
        node.set("sort", std::move(sortNode));
    }
    if (customization) node.set("customization", Node::text(*customization));
    return node;
}

TableLayout TableLayout::merge(const std::vector<ColumnState>& available) const {
    std::set<std::string> offered;
    for (const ColumnState& column : available) offered.insert(column.id);

    TableLayout merged;
    std::set<std::string> kept;
    for (const ColumnState& column : columns) {
        if (!offered.contains(column.id) || kept.contains(column.id)) continue;
        kept.insert(column.id);
        merged.columns.push_back(column);
    }
    std::int64_t next = 0;
    if (!merged.columns.empty()) {
        auto byOrder = [](const ColumnState& a, const ColumnState& b) { return a.order < b.order; };
        next = std::max_element(merged.columns.begin(), merged.columns.end(), byOrder)->order + 1;
    }
    for (const ColumnState& column : available) {
        if (kept.contains(column.id)) continue;
        merged.columns.push_back(ColumnState{column.id, column.visible, column.width, next++});
    }
    if (sort && offered.contains(sort->columnID)) merged.sort = sort;
    merged.customization = customization;
    return merged;
}

}  // namespace quillary
