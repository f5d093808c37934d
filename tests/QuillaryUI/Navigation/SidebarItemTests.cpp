#include "QuillaryUI/Navigation/SidebarItem.hpp"

#include <gtest/gtest.h>

#include "QuillaryUI/Navigation/SidebarSection.hpp"

namespace quillary::ui {
namespace {

using Ids = std::vector<std::string>;
const Ids defaultIds{"Shows", "Add", "Queue", "Notifications", "Library", "Keyword Watchlist"};

struct OrderCase {
    const char* name;
    std::optional<std::string> persisted;
    Ids expected;
};

class QuickNavOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(QuickNavOrderTest, CleansTheStoredOrder) { EXPECT_EQ(quickNavOrder(GetParam().persisted), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, QuickNavOrderTest,
    ::testing::Values(OrderCase{"absent", std::nullopt, defaultIds}, OrderCase{"empty text", "", defaultIds},
                      OrderCase{"empty array", "[]", defaultIds}, OrderCase{"object", R"({"a":"Queue"})", defaultIds},
                      OrderCase{"not all strings", R"(["Queue", 3])", defaultIds},
                      OrderCase{"repeats dropped", R"(["Queue","Shows","Queue"])", Ids{"Queue", "Shows"}},
                      OrderCase{"old names renamed once", R"(["Podcasts","YouTube","Watchlist"])",
                                Ids{"Shows", "Keyword Watchlist"}},
                      OrderCase{"unknown names only", R"(["Nope","Elsewhere"])", defaultIds},
                      OrderCase{"help and settings kept", R"(["Help","Settings"])", Ids{"Help", "Settings"}},
                      OrderCase{"subset not completed", R"(["Library"])", Ids{"Library"}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(SidebarItemTest, IdsLabelsAndSymbols) {
    ASSERT_EQ(allSidebarItems().size(), 8u);
    EXPECT_EQ(id(SidebarItem::watchlist), "Keyword Watchlist");
    EXPECT_EQ(labelKey(SidebarItem::watchlist), "Watchlist");
    EXPECT_EQ(labelKey(SidebarItem::notifications), "Status");
    EXPECT_EQ(symbolName(SidebarItem::settings), "gearshape");
    EXPECT_EQ(sidebarItemFromRawValue("Queue"), SidebarItem::queue);
    EXPECT_EQ(sidebarItemFromRawValue("Watchlist"), std::nullopt);
    ASSERT_EQ(SidebarSection::all().size(), 1u);
    EXPECT_EQ(SidebarSection::all()[0].id, "main");
    EXPECT_EQ(SidebarSection::all()[0].items, defaultQuickNavOrder());
}

}  // namespace
}  // namespace quillary::ui
