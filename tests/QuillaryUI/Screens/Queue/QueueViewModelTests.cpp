#include "QuillaryUI/Screens/Queue/QueueViewModel.hpp"

#include <gtest/gtest.h>

#include "QuillaryUI/Navigation/SampleData.hpp"

namespace quillary::ui {
namespace {

QueueItem row(EpisodeStatusUI status) {
    QueueItem item;
    item.id = std::string(rawValue(status));
    item.status = status;
    return item;
}

struct Counts {
    int inFlight, pending, done;
};

Counts countsOf(std::vector<EpisodeStatusUI> statuses) {
    std::vector<QueueItem> items;
    for (EpisodeStatusUI status : statuses) items.push_back(row(status));
    QueueViewModel model(items);
    return {model.inFlightCount(), model.pendingCount(), model.doneCount()};
}

TEST(QueueViewModelTest, CountsTakeOnlyTheirStatuses) {
    using S = EpisodeStatusUI;
    const struct {
        std::vector<S> statuses;
        int inFlight, pending, done;
    } cases[] = {
        {{}, 0, 0, 0},
        {{S::failed, S::deferred, S::skipped}, 0, 0, 0},
        {{S::downloaded, S::paused, S::stale, S::deleted}, 0, 0, 0},
        {{S::queued, S::pending, S::pending}, 0, 3, 0},
        {{S::downloading, S::transcribing, S::done, S::queued, S::done}, 2, 1, 2},
    };
    for (const auto& c : cases) {
        const Counts counts = countsOf(c.statuses);
        EXPECT_EQ(counts.inFlight, c.inFlight);
        EXPECT_EQ(counts.pending, c.pending);
        EXPECT_EQ(counts.done, c.done);
    }
}

TEST(QueueViewModelTest, TheEmptyModelHasNoRowsAndDashesEverywhere) {
    QueueViewModel model;
    EXPECT_TRUE(model.items().empty());
    EXPECT_EQ(model.inFlightCount() + model.pendingCount() + model.doneCount(), 0);
    const QueueTimings& t = model.timings();
    for (const std::string& text : {t.started, t.elapsed, t.avgPerEp, t.eta, t.finish}) EXPECT_EQ(text, "—");
}

TEST(QueueViewModelTest, ReplacingTheRowsTellsObservers) {
    QueueViewModel model;
    int told = 0;
    QObject::connect(&model, &QueueViewModel::itemsChanged, [&] { ++told; });
    model.setItems({row(EpisodeStatusUI::done)});
    model.setItems({});
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(model.items().empty());
}

TEST(QueueViewModelTest, SampleRowsTakeProgressEtaAndLaneFromTheStatus) {
    const struct {
        const char* status;
        EpisodeStatusUI expected;
        QueueLane lane;
        std::optional<double> progress;
        const char* eta;
    } cases[] = {
        {"pending", EpisodeStatusUI::pending, QueueLane::comingUp, std::nullopt, "~20m"},
        {"queued", EpisodeStatusUI::queued, QueueLane::comingUp, std::nullopt, "~20m"},
        {"transcribing", EpisodeStatusUI::transcribing, QueueLane::nowTranscribing, 0.45, "3m 40s"},
        {"downloading", EpisodeStatusUI::downloading, QueueLane::nowTranscribing, 0.3, "3m 40s"},
        {"failed", EpisodeStatusUI::failed, QueueLane::comingUp, std::nullopt, "—"},
        {"no-such-status", EpisodeStatusUI::pending, QueueLane::comingUp, std::nullopt, "~20m"},
    };
    const AvatarColors colors{QColor("#112233"), QColor("#445566")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const QueueItem item = QueueViewModel::sampleRow("Atlas", colors, "g-1", "Pilot", c.status);
        EXPECT_EQ(item.id, "g-1");
        EXPECT_EQ(item.showTitle, "Atlas");
        EXPECT_EQ(item.episodeTitle, "Pilot");
        EXPECT_EQ(item.status, c.expected);
        EXPECT_EQ(item.lane, c.lane);
        EXPECT_EQ(item.progress, c.progress);
        EXPECT_EQ(item.eta, c.eta);
        EXPECT_FALSE(item.stepLabel || item.isModelLoading || item.isDiarizing || item.artworkUrl);
        EXPECT_EQ(item.avatarColors, colors);
        EXPECT_EQ(item.initials, "AT");
    }
}

TEST(QueueViewModelTest, TheSampleHoldsTheCataloguesEpisodesThatAreNotDone) {
    const std::unique_ptr<QueueViewModel> sample = QueueViewModel::sample();
    std::vector<std::string> expected;
    for (const SampleCatalog::Entry& entry : SampleCatalog::allEpisodes())
        if (entry.episode.status != "done") expected.push_back(entry.episode.guid);
    std::vector<std::string> ids;
    for (const QueueItem& item : sample->items()) ids.push_back(item.id);
    EXPECT_EQ(ids.size(), 17u);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(sample->inFlightCount(), 5);
    EXPECT_EQ(sample->pendingCount(), 9);
    EXPECT_EQ(sample->doneCount(), 0);
    const SampleCatalog::DemoShow& first = SampleCatalog::shows().front();
    const QueueItem& row = sample->items().front();
    EXPECT_EQ(row.showTitle, first.title);
    EXPECT_EQ(row.avatarColors, first.avatarColors);
    EXPECT_EQ(row.status, EpisodeStatusUI::transcribing);
    const QueueTimings& t = sample->timings();
    EXPECT_EQ(std::vector<std::string>({t.started, t.elapsed, t.avgPerEp, t.eta, t.finish}),
              std::vector<std::string>({"07:02", "41m", "6m 12s", "1h 18m", "Fri 09:01"}));
}

TEST(QueueViewModelTest, SampleInitials) {
    const std::pair<const char*, const char*> cases[] = {
        {"Atlas", "AT"}, {"Quiet River Notes", "QR"}, {"q", "Q"}, {"", ""}, {"  über  alles ", "ÜA"},
    };
    for (const auto& [title, initials] : cases) EXPECT_EQ(QueueViewModel::sampleInitials(title), initials) << title;
}

}  // namespace
}  // namespace quillary::ui
