#include "QuillaryUI/Screens/Queue/QueueStatusStrip.hpp"

#include <QLabel>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SpinnerView.hpp"
#include "QuillaryUI/Screens/Queue/IndeterminateBar.hpp"
#include "QuillaryUI/Screens/Queue/NowTranscribingRow.hpp"
#include "QuillaryUI/Screens/Queue/ProgressBar.hpp"
#include "QuillaryUI/Screens/Queue/QueueRow.hpp"
#include "tests/QuillaryUI/Screens/Queue/RecordingQueueActions.hpp"

namespace quillary::ui {
namespace {

using Kind = QueueStatusSummary::Kind;

QueueStatusSummary summary(Kind kind, std::optional<std::string> title, std::optional<int> percent, int pending,
                           int done, int total) {
    QueueStatusSummary s;
    s.kind = kind;
    s.currentTitle = std::move(title);
    s.percent = percent;
    s.pendingCount = pending;
    s.doneCount = done;
    s.totalCount = total;
    return s;
}

std::vector<std::string> texts(QWidget& view) {
    std::vector<std::string> found;
    for (QLabel* label : view.findChildren<QLabel*>()) found.push_back(label->text().toStdString());
    return found;
}

TEST(QueueStatusStripTest, ComputedParts) {
    const auto none = std::optional<QString>();
    const struct {
        const char* name;
        QueueStatusSummary s;
        std::optional<QString> subtitle, chip;
        std::optional<int> pending;
    } cases[] = {
        {"title and percent", summary(Kind::transcribing, "Pilot", 42, 0, 2, 7), "Pilot · 42 %", "3/7", std::nullopt},
        {"all done in hand", summary(Kind::transcribing, "Pilot", std::nullopt, 0, 5, 5), "Pilot", "5/5",
         std::nullopt},
        {"nothing in the run", summary(Kind::transcribing, std::nullopt, std::nullopt, 0, 0, 0), none, none,
         std::nullopt},
        {"percent zero alone", summary(Kind::downloading, std::nullopt, 0, 0, 0, 1), "0 %", "1/1", std::nullopt},
        {"diarizing has no subtitle", summary(Kind::diarizing, "Pilot", 40, 0, 0, 2), none, "1/2", std::nullopt},
        {"model loading has neither", summary(Kind::modelLoading, "Pilot", std::nullopt, 0, 0, 2), none, none,
         std::nullopt},
        {"paused with three waiting", summary(Kind::paused, "Pilot", std::nullopt, 3, 0, 4), none, none, 3},
        {"stopped with none waiting", summary(Kind::idle, std::nullopt, std::nullopt, 0, 0, 0), none, none,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QueueStatusStrip::subtitle(c.s), c.subtitle);
        EXPECT_EQ(QueueStatusStrip::runProgressChip(c.s), c.chip);
        EXPECT_EQ(QueueStatusStrip::pendingChip(c.s), c.pending);
    }
}

TEST(QueueStatusStripTest, StartAndResumeButtonsCallTheirActions) {
    std::vector<std::string> calls;
    auto onStart = [&] { calls.push_back("start"); };
    auto onResume = [&] { calls.push_back("resume"); };
    QueueStatusStrip stopped(summary(Kind::idle, std::nullopt, std::nullopt, 0, 0, 0), onStart, onResume);
    QueueStatusStrip paused(summary(Kind::paused, "Pilot", std::nullopt, 3, 0, 3), onStart, onResume);
    QueueStatusStrip running(summary(Kind::transcribing, "Pilot", 10, 0, 0, 1), onStart, onResume);
    ASSERT_NE(stopped.findChild<PrimaryButton*>(), nullptr);
    EXPECT_EQ(stopped.findChild<PrimaryButton*>()->label().toStdString(), "Start");
    stopped.findChild<PrimaryButton*>()->click();
    EXPECT_EQ(paused.findChild<PrimaryButton*>()->label().toStdString(), "Resume");
    paused.findChild<PrimaryButton*>()->click();
    EXPECT_EQ(running.findChild<PrimaryButton*>(), nullptr);
    EXPECT_NE(running.findChild<SpinnerView*>(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "resume"}));
    EXPECT_EQ(texts(paused), (std::vector<std::string>{"Paused", "3"}));
    EXPECT_EQ(paused.accessibleName().toStdString(), "Paused");
}

QueueItem working(std::optional<double> progress, std::optional<std::string> step, bool loading, bool diarizing) {
    QueueItem item = testing::queueRow("A", EpisodeStatusUI::transcribing, QueueLane::nowTranscribing);
    item.progress = progress;
    item.stepLabel = std::move(step);
    item.isModelLoading = loading;
    item.isDiarizing = diarizing;
    return item;
}

TEST(NowTranscribingRowTest, PhaseArea) {
    const struct {
        const char* name;
        QueueItem item;
        std::vector<std::string> texts;
        bool bar, indeterminate;
    } cases[] = {
        {"model loading ignores progress", working(0.5, "2/2", true, false),
         {"Show A", "Episode A", "Loading model (first time only) …"}, false, true},
        {"diarizing", working(0.9, "2/2", false, true), {"Show A", "Episode A", "Identifying speakers …", "90.0%"},
         true, false},
        {"step and progress", working(0.425, "1/2", false, false), {"Show A", "Episode A", "Step 1/2", "42.5%"}, true,
         false},
        {"neither", working(std::nullopt, std::nullopt, false, false), {"Show A", "Episode A"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NowTranscribingRow row(c.item);
        EXPECT_EQ(texts(row), c.texts);
        EXPECT_EQ(row.findChild<ProgressBar*>() != nullptr, c.bar);
        EXPECT_EQ(row.findChild<IndeterminateBar*>() != nullptr, c.indeterminate);
    }
}

TEST(QueueRowTest, StatusBlockAndAccessibleLabel) {
    QueueRow stepOnly(working(std::nullopt, "1/2", false, false));
    EXPECT_EQ(texts(stepOnly), (std::vector<std::string>{"Show A", "Episode A", "Step 1/2", "—"}));
    EXPECT_EQ(stepOnly.findChild<ProgressBar*>(), nullptr);
    QueueRow quarter(working(0.25, std::nullopt, false, false));
    EXPECT_EQ(texts(quarter), (std::vector<std::string>{"Show A", "Episode A", "25.0%", "—"}));
    ASSERT_NE(quarter.findChild<ProgressBar*>(), nullptr);
    EXPECT_EQ(quarter.findChild<ProgressBar*>()->width(), 180);
    EXPECT_DOUBLE_EQ(quarter.findChild<ProgressBar*>()->fillWidth(), 45);
    EXPECT_EQ(quarter.accessibleName().toStdString(), "Show A — Episode A, transcribing");
}

TEST(ProgressBarTest, FillIsClampedToTheMeasuredWidth) {
    const std::pair<double, double> cases[] = {{-0.2, 0}, {1.7, 200}, {0.5, 100}, {0.4567, 91.34}};
    for (const auto& [progress, fill] : cases) {
        ProgressBar bar(progress);
        bar.resize(200, 3);
        EXPECT_NEAR(bar.fillWidth(), fill, 1e-9) << progress;
    }
}

TEST(IndeterminateBarTest, SegmentStartsAtTheRightAndTravelsTheRest) {
    IndeterminateBar bar;
    bar.resize(84, 3);
    EXPECT_NEAR(bar.segmentWidth(), 29.4, 1e-9);
    EXPECT_NEAR(bar.segmentOffset(), 54.6, 1e-9);
    EXPECT_EQ(bar.sweep().duration(), 1100);
    EXPECT_EQ(bar.sweep().endValue().toDouble(), 0.0);
}

}  // namespace
}  // namespace quillary::ui
