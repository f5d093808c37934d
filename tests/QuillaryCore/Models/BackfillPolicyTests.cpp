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

TEST(BackfillSeqAssigner, NumbersInTheChosenOrderFromTheBase) {
    const std::vector<GuidAndDate> episodes = {{"b", "2024-02"}, {"a", "2024-01"}, {"c", "2024-03"}, {"a2", "2024-01"}};
    EXPECT_EQ(BackfillSeqAssigner::assign(episodes, "oldest_first", 7),
              (std::map<std::string, std::int64_t>{{"a", 7}, {"a2", 8}, {"b", 9}, {"c", 10}}));
    EXPECT_EQ(BackfillSeqAssigner::assign(episodes, "anything", 1),
              (std::map<std::string, std::int64_t>{{"c", 1}, {"b", 2}, {"a", 3}, {"a2", 4}}));
    EXPECT_TRUE(BackfillSeqAssigner::assign({}, "oldest_first", 1).empty());
}

}  // namespace
