#include "QuillaryUI/Screens/Queue/QueueStatusSummary.hpp"

#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

using Kind = QueueStatusSummary::Kind;
using S = EpisodeStatusUI;

QueueItem row(const std::string& title, S status, std::optional<double> progress = std::nullopt) {
    QueueItem item;
    item.id = title;
    item.episodeTitle = title;
    item.status = status;
    item.progress = progress;
    return item;
}

QueueItem loading(QueueItem item) {
    item.isModelLoading = true;
    return item;
}

QueueItem diarizing(QueueItem item) {
    item.isDiarizing = true;
    return item;
}

TEST(QueueStatusSummaryTest, DeriveTable) {
    const struct {
        const char* name;
        QueueRunState state;
        std::vector<QueueItem> items;
        std::int64_t completed;
        Kind kind;
        std::optional<std::string> title;
        std::optional<int> percent;
        int pending, done, total;
        const char* position;
    } cases[] = {
        {"stopped", QueueRunState::stopped, {}, 0, Kind::idle, std::nullopt, std::nullopt, 0, 0, 0, "0/0"},
        {"starting", QueueRunState::running, {}, 4, Kind::starting, std::nullopt, std::nullopt, 0, 4, 4, "4/4"},
        {"model loading", QueueRunState::running, {loading(row("A", S::transcribing, 0.3))}, 0, Kind::modelLoading,
         "A", std::nullopt, 0, 0, 1, "1/1"},
        {"diarizing", QueueRunState::running, {diarizing(row("A", S::transcribing, 0.426))}, 0, Kind::diarizing, "A",
         43, 0, 0, 1, "1/1"},
        {"halves away from zero", QueueRunState::running, {row("A", S::transcribing, 0.125)}, 0, Kind::transcribing,
         "A", 13, 0, 0, 1, "1/1"},
        {"no progress", QueueRunState::running, {row("A", S::transcribing)}, 0, Kind::transcribing, "A",
         std::nullopt, 0, 0, 1, "1/1"},
        {"third of five", QueueRunState::running,
         {row("A", S::transcribing, 0.5), row("B", S::pending), row("C", S::queued)}, 2, Kind::transcribing, "A", 50,
         2, 2, 5, "3/5"},
        {"first in flight wins", QueueRunState::running,
         {row("P", S::pending), row("D", S::downloading, 0.2), row("T", S::transcribing, 0.9)}, 0, Kind::downloading,
         "D", 20, 1, 0, 3, "1/3"},
        {"paused keeps the title", QueueRunState::paused, {row("A", S::transcribing, 0.5)}, 0, Kind::paused, "A",
         std::nullopt, 0, 0, 1, "1/1"},
        {"pausing", QueueRunState::pausing, {row("A", S::downloading, 0.5)}, 1, Kind::pausing, "A", std::nullopt, 0,
         1, 2, "2/2"},
        {"failed and deferred count only in the total", QueueRunState::running,
         {row("F", S::failed), row("X", S::deferred), row("P", S::pending)}, 0, Kind::starting, std::nullopt,
         std::nullopt, 1, 0, 3, "1/3"},
        {"all done still in hand", QueueRunState::running, {row("A", S::transcribing)}, 5, Kind::transcribing, "A",
         std::nullopt, 0, 5, 6, "6/6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QueueStatusSummary s = QueueStatusSummary::derive(c.state, c.items, c.completed);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.currentTitle, c.title);
        EXPECT_EQ(s.percent, c.percent);
        EXPECT_EQ(s.pendingCount, c.pending);
        EXPECT_EQ(s.doneCount, c.done);
        EXPECT_EQ(s.totalCount, c.total);
        EXPECT_EQ(s.runPosition().toStdString(), c.position);
    }
}

TEST(QueueStatusSummaryTest, ActivityAndHeadlinePerKind) {
    const struct {
        Kind kind;
        bool active, visible;
        const char* headline;
    } cases[] = {
        {Kind::idle, false, false, "Queue is stopped"},
        {Kind::starting, true, true, "Starting…"},
        {Kind::downloading, true, true, "Downloading"},
        {Kind::modelLoading, true, true, "Loading model (first time only) …"},
        {Kind::transcribing, true, true, "Transcribing"},
        {Kind::diarizing, true, true, "Identifying speakers …"},
        {Kind::paused, false, true, "Paused"},
        {Kind::pausing, true, true, "Pausing — finishing current item, then pausing"},
    };
    for (const auto& c : cases) {
        QueueStatusSummary s;
        s.kind = c.kind;
        EXPECT_EQ(s.isActive(), c.active) << c.headline;
        EXPECT_EQ(s.isVisibleGlobally(), c.visible) << c.headline;
        EXPECT_EQ(s.localizedHeadline().toStdString(), c.headline);
    }
}

}  // namespace
}  // namespace quillary::ui
