#include "QuillaryCore/Models/BackfillPolicy.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Models/BackfillSeqAssigner.hpp"

using namespace quillary;

namespace {

const std::vector<GuidAndDate> kEpisodes = {
    {"jan", "2024-01-15T08:00:00+00:00"},
    {"undated", ""},
    {"mar", "2024-03-01T08:00:00+00:00"},
    {"feb", "2024-02-10T08:00:00+00:00"},
    {"junk", "sometime"},
};

TEST(BackfillPolicy, ScopeByMode) {
    struct Case {
        BackfillPolicy policy;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{BackfillMode::all, 0, "", ""}, {"jan", "undated", "mar", "feb", "junk"}},
        {{BackfillMode::lastN, 0, "", ""}, {}},
        {{BackfillMode::lastN, 2, "", ""}, {"mar", "junk"}},  // text order: "sometime" sorts above dates
        {{BackfillMode::lastN, 5, "", ""}, {"jan", "undated", "mar", "feb", "junk"}},
        {{BackfillMode::sinceDate, 0, "2024-02-10", ""}, {"mar", "feb"}},
        {{BackfillMode::sinceDate, 0, "2024-2-10", ""}, {}},
        {{BackfillMode::onlyNew, 0, "", "2024-02-10T08:00:00+00:00"}, {"mar"}},
        {{BackfillMode::onlyNew, 0, "", ""}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.policy.inScopeGuids(kEpisodes), c.expected)
            << rawValue(c.policy.mode) << " n=" << c.policy.n << " since=" << c.policy.sinceDate;
    }
}

TEST(BackfillPolicy, FromAShow) {
    Show show;
    show.backfillMode = "since_date";
    show.backfillN = 4;
    show.backfillSince = "2024-01-01";
    show.addedAt = "2024-05-05";
    EXPECT_EQ(BackfillPolicy::forShow(show), (BackfillPolicy{BackfillMode::sinceDate, 4, "2024-01-01", "2024-05-05"}));
    show.backfillMode = "everything";
    EXPECT_EQ(BackfillPolicy::forShow(show).mode, BackfillMode::all);
}

TEST(BackfillMode, CasesInPickerOrderWithTheirTexts) {
    struct Case {
        BackfillMode mode;
        std::string raw;
        std::string label;
    };
    const std::vector<Case> cases = {
        {BackfillMode::all, "all", "All episodes"},
        {BackfillMode::lastN, "last_n", "Last N"},
        {BackfillMode::sinceDate, "since_date", "Since date"},
        {BackfillMode::onlyNew, "only_new", "Only new from now"},
    };
    ASSERT_EQ(allBackfillModes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(allBackfillModes[i], cases[i].mode) << i;
        EXPECT_EQ(rawValue(cases[i].mode), cases[i].raw);
        EXPECT_EQ(displayName(cases[i].mode), cases[i].label);
        EXPECT_EQ(backfillModeFromRawValue(cases[i].raw), cases[i].mode);
    }
    for (const char* text : {"", "All", "LAST_N", "lastN", " all"}) {
        EXPECT_EQ(backfillModeFromRawValue(text), std::nullopt) << text;
    }
}

TEST(BackfillPolicy, DateFormTest) {
    struct Case {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"2024-03-01", true},
        {"2024-03-01T00:00:00+00:00", true},
        {"2024-13-45", true},                                  // values are not range-tested
        {"2024-03-0", false},                                  // nine characters
        {"2024-3-1", false},                                   // no leading zeros
        {"", false},
        {"2024/03/01", false},
        {"Fri, 01 Mar 2024", false},
        {"\u0662\u0660\u0662\u0664-\u0660\u0663-\u0660\u0661", true},  // Arabic-Indic digits
        {"\uFF12\uFF10\uFF12\uFF14-\uFF10\uFF13-\uFF10\uFF11", true},  // full-width digits
        {"\u00BD024-03-01", true},                            // a vulgar fraction is a number
        {"2024-03-0\u00E9", false},                           // a letter in the day
        {"2024-03-01\u0301", true},                           // a mark joined to the tenth character
        {"2024\u20E3-03-01", true},                           // a keycap sequence is one character
    };
    for (const Case& c : cases) EXPECT_EQ(BackfillPolicy::isValidISODate(c.text), c.valid) << c.text;
}

TEST(BackfillPolicy, ScopeEdges) {
    struct Case {
        BackfillPolicy policy;
        std::vector<GuidAndDate> episodes;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Undated episodes fill only what the dated ones leave.
        {{BackfillMode::lastN, 3, "", ""}, {{"a", ""}, {"b", "2024-01-01"}, {"c", "2024-02-01"}, {"d", ""}},
         {"a", "b", "c"}},
        // Equal texts competing for the last place: the earlier one wins.
        {{BackfillMode::lastN, 2, "", ""}, {{"x", "2024-01-01"}, {"y", "2024-01-01"}, {"z", "2024-02-01"}},
         {"z", "x"}},
        {{BackfillMode::lastN, -1, "", ""}, {{"x", "2024-01-01"}}, {}},
        {{BackfillMode::sinceDate, 0, "2024-03-01", ""},
         {{"midnight", "2024-03-01T00:00:00+00:00"}, {"bare", "2024-03-01"}, {"before", "2024-02-29T23:59:59+00:00"}},
         {"midnight", "bare"}},
        {{BackfillMode::sinceDate, 0, "", ""}, {{"x", "2024-01-01"}}, {}},
        {{BackfillMode::onlyNew, 0, "", "2024-05-01T10:00:00+00:00"},
         {{"after", "2024-05-01T10:00:01+00:00"}, {"same", "2024-05-01T10:00:00+00:00"}}, {"after"}},
        // A guid listed twice is in the set once.
        {{BackfillMode::all, 0, "", ""}, {{"x", "2024-01-01"}, {"x", ""}}, {"x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.policy.inScopeGuids(c.episodes), c.expected) << rawValue(c.policy.mode) << " n=" << c.policy.n;
    }
}

TEST(BackfillSeqAssigner, NumbersInTheChosenOrderFromTheBase) {
    const std::vector<GuidAndDate> episodes = {{"b", "2024-02"}, {"a", "2024-01"}, {"c", "2024-03"}, {"a2", "2024-01"}};
    EXPECT_EQ(BackfillSeqAssigner::assign(episodes, "oldest_first", 7),
              (std::map<std::string, std::int64_t>{{"a", 7}, {"a2", 8}, {"b", 9}, {"c", 10}}));
    EXPECT_EQ(BackfillSeqAssigner::assign(episodes, "anything", 1),
              (std::map<std::string, std::int64_t>{{"c", 1}, {"b", 2}, {"a", 3}, {"a2", 4}}));
    EXPECT_TRUE(BackfillSeqAssigner::assign({}, "oldest_first", 1).empty());
}

}  // namespace
