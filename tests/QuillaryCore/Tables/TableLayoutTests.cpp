#include "QuillaryCore/Tables/TableLayout.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "Platform/YAML/Emitter.hpp"
#include "Platform/YAML/Parser.hpp"
#include "QuillaryCore/Tables/SortValue.hpp"

using namespace quillary;

namespace {

TableLayout decodeLayout(const std::string& yaml) { return TableLayout::fromYAML(*platform::yaml::parse(yaml), {"queue"}); }

}  // namespace

TEST(TableLayout, MergeKeepsStoredColumnsStillOfferedAndAppendsNewOnes) {
    std::vector<ColumnState> offered{{"a", true, 100, 7}, {"b", false, 50, 9}, {"c", true, 80, 4}};
    TableLayout fromEmpty = TableLayout{}.merge(offered);
    EXPECT_EQ(fromEmpty.columns, (std::vector<ColumnState>{{"a", true, 100, 0}, {"b", false, 50, 1}, {"c", true, 80, 2}}));

    TableLayout stored{{{"a", true, 10, 5}, {"b", false, 222, 2}, {"b", true, 1, 1}}, SortState{"a", true}, "{}"};
    TableLayout merged = stored.merge({{"b", true, 50, 0}, {"c", true, 80, 0}});
    EXPECT_EQ(merged.columns, (std::vector<ColumnState>{{"b", false, 222, 2}, {"c", true, 80, 3}}));
    EXPECT_FALSE(merged.sort);
    EXPECT_EQ(merged.customization, "{}");

    TableLayout hiddenSort{{{"b", false, 1, -4}}, SortState{"b", false}, std::nullopt};
    TableLayout kept = hiddenSort.merge({{"b", true, 1, 0}, {"c", true, 1, 0}});
    EXPECT_EQ(kept.sort, (SortState{"b", false}));
    EXPECT_EQ(kept.columns.back().order, -3);
}

TEST(TableLayout, YAMLFormRequiresItsKeys) {
    TableLayout layout{{{"title", true, 220.5, 0}, {"status", false, 80, 1}}, SortState{"title", false}, R"({"a":[1]})"};
    platform::yaml::Node node = layout.toYAML();
    EXPECT_EQ(platform::yaml::emit(node),
              "columns:\n- id: title\n  visible: true\n  width: 220.5\n  order: 0\n- id: status\n  visible: false\n"
              "  width: 80.0\n  order: 1\nsort:\n  columnID: title\n  ascending: false\ncustomization: '{\"a\":[1]}'\n");
    EXPECT_EQ(decodeLayout(platform::yaml::emit(node)), layout);
    EXPECT_EQ(decodeLayout("columns: []\nsort:\ncustomization:\n"), TableLayout{});
    EXPECT_THROW(decodeLayout("sort: {columnID: a, ascending: true}\n"), platform::yaml::DecodingError);
    EXPECT_THROW(decodeLayout("columns: [{id: a, visible: true, order: 0}]\n"), platform::yaml::DecodingError);
    EXPECT_THROW(decodeLayout("columns: [{id: a, visible: true, width: 1, order: 0.5}]\n"), platform::yaml::DecodingError);
}

TEST(SortValue, ComparesWithinOneKindOnly) {
    EXPECT_EQ(SortValue::compare(SortValue::number(1), SortValue::number(2)), ComparisonResult::ascending);
    EXPECT_EQ(SortValue::compare(SortValue::number(2), SortValue::number(1)), ComparisonResult::descending);
    EXPECT_EQ(SortValue::compare(SortValue::number(std::nan("")), SortValue::number(1)), ComparisonResult::same);
    EXPECT_EQ(SortValue::compare(SortValue::date("2024-03-05"), SortValue::date("2024-03-06")), ComparisonResult::ascending);
    EXPECT_EQ(SortValue::compare(SortValue::date("2024-03-05"), SortValue::date("2024-03-05")), ComparisonResult::same);
    EXPECT_EQ(SortValue::compare(SortValue::text("Éclair"), SortValue::text("eclair")), ComparisonResult::same);
    EXPECT_EQ(SortValue::compare(SortValue::text("apple"), SortValue::text("Banana")), ComparisonResult::ascending);
    EXPECT_EQ(SortValue::compare(SortValue::number(1), SortValue::text("a")), ComparisonResult::same);
    EXPECT_EQ(SortValue::compare(SortValue::text("a"), SortValue::date("b")), ComparisonResult::same);
    EXPECT_NE(SortValue::text("a"), SortValue::date("a"));
}
