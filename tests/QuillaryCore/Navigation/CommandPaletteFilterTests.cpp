#include "QuillaryCore/Navigation/CommandPaletteFilter.hpp"

#include <gtest/gtest.h>

using quillary::CommandPaletteEntry;
namespace CommandPaletteFilter = quillary::CommandPaletteFilter;

namespace {

const std::vector<CommandPaletteEntry> kEntries{
    {"action.refreshAll", "Refresh All Shows", "Poll every subscribed show", "arrow.clockwise", "Actions",
     "update refresh feeds"},
    {"nav.queue", "Go to Queue", "Navigate", "tray.full", "Navigate", ""},
    {"action.cafe", "Open café", "Somewhere", "cup", "Open", ""},
    {"action.hidden", "Plain", "Nothing", "secretimage", "Secretgroup", ""},
};

std::vector<std::string> idsFor(const std::string& query) {
    std::vector<std::string> ids;
    for (const CommandPaletteEntry& entry : CommandPaletteFilter::filter(query, kEntries)) ids.push_back(entry.id);
    return ids;
}

}  // namespace

TEST(CommandPaletteFilterTest, KeepsMatchingEntriesInTheirOrder) {
    struct Case {
        std::string query;
        std::vector<std::string> ids;
    };
    const std::vector<std::string> all{"action.refreshAll", "nav.queue", "action.cafe", "action.hidden"};
    const std::vector<Case> cases{
        {"", all},
        {" \n\t ", all},
        {"  queue \n", {"nav.queue"}},             // outer blanks trimmed
        {"QUEUE", {"nav.queue"}},                  // case ignored
        {"navigate", {"nav.queue"}},               // subtitle
        {"feeds", {"action.refreshAll"}},          // keywords
        {"go to", {"nav.queue"}},                  // inner blank is part of the query
        {"go  to", {}},                            // and must match exactly
        {"cafe", {}},                              // accents count, both ways
        {"shôws", {}},
        {"CAFÉ", {"action.cafe"}},
        {"secret", {}},                            // group, id and symbol are never searched
        {"action", {}},
        {"show", {"action.refreshAll"}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsFor(c.query), c.ids) << "query '" << c.query << "'";
}

TEST(CommandPaletteFilterTest, AnEmptyListStaysEmpty) {
    EXPECT_TRUE(CommandPaletteFilter::filter("queue", {}).empty());
}
