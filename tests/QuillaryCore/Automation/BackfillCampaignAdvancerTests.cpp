#include "QuillaryCore/Automation/BackfillCampaignAdvancer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Platform/SQLite/DatabaseError.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"
#include "tests/TestSupport/LogLines.hpp"

using namespace quillary;
using platform::sqlite::Value;

namespace {

// The library's campaign operations with a batch selection that fails.
class FailingSelection : public CampaignLibrary {
public:
    explicit FailingSelection(StateStore store) : real_(CampaignLibrary::over(std::move(store))) {}

    CampaignScopeCounts scopeCounts(const std::string& slug, const BackfillPolicy& policy) override {
        return real_->scopeCounts(slug, policy);
    }
    std::int64_t inFlightCount(const std::string& slug) override { return real_->inFlightCount(slug); }
    std::vector<std::string> oldestDeferredInScope(const std::string&, const BackfillPolicy&, std::int64_t) override {
        throw std::runtime_error("disk I/O error");
    }
    std::map<std::string, std::string> pubDates(const std::vector<std::string>& guids) override {
        return real_->pubDates(guids);
    }
    std::int64_t nextBackfillSeqBase() override { return real_->nextBackfillSeqBase(); }
    void undeferToComingUp(const std::vector<std::string>& guids,
                           const std::map<std::string, std::int64_t>& seq) override {
        real_->undeferToComingUp(guids, seq);
    }

private:
    std::shared_ptr<CampaignLibrary> real_;
};

class CampaignAdvancerTest : public statetest::StateStoreTest {
protected:
    // `count` episodes of the show with this status, dated one day apart
    // from `firstDay` of January 2024.
    void add(const std::string& show, const std::string& status, int count, int firstDay = 1) {
        for (int i = 0; i < count; ++i) {
            const int day = firstDay + i;
            quillary::Episode episode = makeEpisode(fmt::format("{}-{}-{:02}", show, status, day), show,
                                                    fmt::format("2024-01-{:02}T08:00:00+00:00", day));
            episode.statusText = status;
            store.episodes().upsert(episode);
        }
    }

    void start(const std::string& show, std::int64_t batchSize, const std::string& scope = "all",
               std::int64_t total = 0) {
        campaigns.write(show, BackfillCampaign{true, false, batchSize, scope, 0, "", total, 0, "2024-06-01T00:00:00+00:00"});
    }

    static std::vector<Show> shows(std::initializer_list<const char*> slugs) {
        std::vector<Show> list;
        for (const char* slug : slugs) {
            Show show;
            show.slug = slug;
            list.push_back(show);
        }
        return list;
    }

    std::int64_t withStatus(const std::string& show, const std::string& status) {
        return count("SELECT COUNT(*) AS n FROM episodes WHERE show_slug = ? AND status = ?",
                     {Value(show), Value(status)});
    }
    std::optional<std::int64_t> seq(const std::string& guid) { return store.episodes().episode(guid)->backfillSeq; }

    BackfillCampaignAdvancer advancer(const std::string& order = "newest_first") {
        return BackfillCampaignAdvancer(store, campaigns, order);
    }

    BackfillCampaignStore campaigns{store};
};

TEST_F(CampaignAdvancerTest, ReleasesWhatTopsTheBatchUp) {
    struct Case {
        std::int64_t batch;
        int inFlight;
        int deferred;
        std::int64_t released;
        bool didEnqueue;
        bool completed;
    };
    const std::vector<Case> cases = {
        {3, 1, 10, 2, true, false},  // remaining 8
        {3, 3, 10, 0, false, false},
        {3, 4, 10, 0, false, false},
        {0, 0, 4, 0, false, false},   // a zero batch never releases
        {-1, 0, 0, 0, false, true},   // ... and completes once nothing is left
        {5, 0, 2, 2, true, false},    // remaining 0, but two now in flight
        {3, 0, 0, 0, false, true},
        {3, 2, 0, 0, false, false},   // in flight keeps it running
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("batch {} in flight {} deferred {}", c.batch, c.inFlight, c.deferred));
        sql("DELETE FROM episodes");
        add("show-a", "pending", c.inFlight, 1);
        add("show-a", "deferred", c.deferred, 10);
        add("show-a", "done", 1, 28);
        start("show-a", c.batch, "all", c.inFlight + c.deferred + 1);

        const auto result = advancer().advanceAll(shows({"show-a"}));
        EXPECT_EQ(result.didEnqueue, c.didEnqueue);
        EXPECT_EQ(result.completed, c.completed ? std::vector<std::string>{"show-a"} : std::vector<std::string>{});
        EXPECT_EQ(withStatus("show-a", "deferred"), c.deferred - c.released);
        const auto stored = campaigns.read("show-a");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->active, !c.completed);
        EXPECT_EQ(stored->done, 1);
        EXPECT_EQ(stored->total, c.inFlight + c.deferred + 1);
    }
}

TEST_F(CampaignAdvancerTest, ReleasesTheOldestAndNumbersThemInTheChosenOrder) {
    add("show-a", "deferred", 4, 1);
    add("show-b", "deferred", 2, 1);
    sql("UPDATE episodes SET backfill_seq = 40 WHERE guid = 'show-a-deferred-04'");
    start("show-a", 2);
    start("show-b", 2);

    EXPECT_TRUE(advancer("newest_first").advanceAll(shows({"show-a", "show-b"})).didEnqueue);
    // The two oldest of show-a, the newest of them numbered first; show-b after.
    EXPECT_EQ(seq("show-a-deferred-02"), 41);
    EXPECT_EQ(seq("show-a-deferred-01"), 42);
    EXPECT_EQ(seq("show-a-deferred-03"), std::nullopt);
    EXPECT_EQ(seq("show-b-deferred-02"), 43);
    EXPECT_EQ(seq("show-b-deferred-01"), 44);
    EXPECT_EQ(store.episodes().episode("show-a-deferred-01")->statusText, "pending");
}

TEST_F(CampaignAdvancerTest, CompletesOnceNothingIsDeferredOrInFlight) {
    add("show-a", "deferred", 2);
    start("show-a", 5, "all", 2);
    EXPECT_TRUE(advancer().advanceAll(shows({"show-a"})).completed.empty());
    sql("UPDATE episodes SET status = 'done'");

    testsupport::LogLines lines;
    EXPECT_EQ(advancer().advanceAll(shows({"show-a"})), (BackfillCampaignAdvancer::Result{{"show-a"}, false}));
    EXPECT_EQ(campaigns.read("show-a"), (BackfillCampaign{false, false, 5, "all", 0, "", 2, 2, "2024-06-01T00:00:00+00:00"}));
    const auto completed = lines.with("Backfill", "Backfill: campaign completed");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].context, (LogContext{{"slug", "show-a"}, {"done", "2"}, {"total", "2"}}));
    // A completed campaign is not advanced again.
    EXPECT_TRUE(advancer().advanceAll(shows({"show-a"})).completed.empty());
}

TEST_F(CampaignAdvancerTest, OnlyNewHasNothingInScope) {
    add("show-a", "deferred", 3);
    start("show-a", 3, "only_new");
    EXPECT_EQ(advancer().advanceAll(shows({"show-a"})), (BackfillCampaignAdvancer::Result{{"show-a"}, false}));
    EXPECT_EQ(withStatus("show-a", "deferred"), 3);
}

TEST_F(CampaignAdvancerTest, SkipsPausedUnreadableAndUnlistedCampaigns) {
    add("show-a", "deferred", 3);
    add("show-b", "deferred", 3);
    add("show-c", "deferred", 3);
    campaigns.write("show-a", BackfillCampaign{true, true, 3, "all", 0, "", 3, 0, ""});
    store.meta().setMeta("backfill_campaign:show-b", R"({"active":true,"paused":false})");
    start("show-c", 3);
    const std::string before = *store.meta().metaValue("backfill_campaign:show-a");

    EXPECT_EQ(advancer().advanceAll(shows({"show-a", "show-b", "missing"})), BackfillCampaignAdvancer::Result{});
    EXPECT_EQ(withStatus("show-a", "deferred") + withStatus("show-b", "deferred") + withStatus("show-c", "deferred"),
              9);
    EXPECT_EQ(store.meta().metaValue("backfill_campaign:show-a"), before);
    EXPECT_EQ(advancer().advanceAll({}), BackfillCampaignAdvancer::Result{});
}

TEST_F(CampaignAdvancerTest, AFailedSelectionKeepsTheCampaignRunning) {
    // The whole deferred scope is one batch, so counting the planned batch
    // as released would complete the campaign with its episodes deferred.
    add("show-a", "deferred", 2);
    start("show-a", 5, "all", 2);
    testsupport::LogLines lines;
    const BackfillCampaignAdvancer failing(std::make_shared<FailingSelection>(store), campaigns, "newest_first");

    EXPECT_EQ(failing.advanceAll(shows({"show-a"})), BackfillCampaignAdvancer::Result{});
    EXPECT_TRUE(campaigns.read("show-a")->active);
    EXPECT_EQ(withStatus("show-a", "deferred"), 2);
    EXPECT_EQ(lines.with("Backfill", "Backfill: batch selection failed — the campaign stays running").size(), 1u);

    // The next advance that can select releases them.
    EXPECT_TRUE(advancer().advanceAll(shows({"show-a"})).didEnqueue);
    EXPECT_EQ(withStatus("show-a", "pending"), 2);
}

}  // namespace
