#include "QuillaryUI/Screens/Queue/QueueControls.hpp"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include "QuillaryUI/Localisation/Localised.hpp"
#include "QuillaryUI/Screens/Queue/FinishETAPill.hpp"
#include "QuillaryUI/Screens/Queue/QueueTransportButton.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

namespace quillary::ui {
namespace {

TEST(QueueControlsTest, EnableTablePerRunState) {
    const struct {
        QueueRunState state;
        bool start, pause, stop;
        const char* pauseLabel;
    } cases[] = {
        {QueueRunState::stopped, true, false, false, "Pause"},
        {QueueRunState::running, false, true, true, "Pause"},
        {QueueRunState::pausing, false, true, true, "Pause now"},
        {QueueRunState::paused, true, false, true, "Pause"},
    };
    for (const auto& c : cases) {
        const std::string name = QueueControls::runStateName(c.state);
        SCOPED_TRACE(name);
        QueueControls controls(c.state, {}, {}, {});
        EXPECT_EQ(controls.startButton()->isEnabled(), c.start);
        EXPECT_EQ(controls.pauseButton()->isEnabled(), c.pause);
        EXPECT_EQ(controls.stopButton()->isEnabled(), c.stop);
        EXPECT_EQ(controls.pauseButton()->toolTip().toStdString(), c.pauseLabel);
        // The menu offers exactly what the buttons offer.
        ASSERT_EQ(controls.overflowMenu()->actions().size(), 3);
        EXPECT_EQ(controls.menuEntry(0)->isEnabled(), c.start);
        EXPECT_EQ(controls.menuEntry(1)->isEnabled(), c.pause);
        EXPECT_EQ(controls.menuEntry(1)->text().toStdString(), c.pauseLabel);
        EXPECT_EQ(controls.menuEntry(2)->isEnabled(), c.stop);
    }
}

TEST(QueueControlsTest, ButtonsCallTheirActionsAndOnlyTheMenuLogs) {
    std::vector<std::string> calls;
    QueueControls controls(
        QueueRunState::running, [&] { calls.push_back("start"); }, [&] { calls.push_back("pause"); },
        [&] { calls.push_back("stop"); });
    const std::size_t before = testing::loggedLines("Queue").size();
    controls.pauseButton()->click();
    controls.startButton()->click();  // disabled: nothing
    EXPECT_EQ(testing::loggedLines("Queue").size(), before);
    controls.menuEntry(2)->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "stop"}));
    const std::vector<std::string> lines = testing::loggedLines("Queue");
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), "Queue: transport via overflow menu action=stop runState=running");
}

TEST(FinishETAPillTest, SpeaksInEnglishAndGrowsWithItsText) {
    FinishETAPill shortPill("09:41");
    FinishETAPill longPill("09:41 in the morning");
    EXPECT_EQ(shortPill.spoken().toStdString(), "Finishes around 09:41");
    EXPECT_EQ(shortPill.toolTip(), shortPill.spoken());
    EXPECT_EQ(shortPill.accessibleName(), shortPill.spoken());
    EXPECT_GT(longPill.sizeHint().width(), shortPill.sizeHint().width() + 40);
    EXPECT_EQ(longPill.minimumSizeHint(), longPill.sizeHint());
}

TEST(FinishETAPillTest, TheGermanWordsBelongToTheGermanInterfaceOnly) {
    Localised::configure("de");
    const std::string german = FinishETAPill("09:41").spoken().toStdString();
    const std::string pause = QueueControls::pauseLabel(QueueRunState::pausing).toStdString();
    Localised::configure("en");
    EXPECT_EQ(german, "Fertig ca. 09:41");
    EXPECT_EQ(pause, "Sofort pausieren");
    EXPECT_EQ(FinishETAPill("09:41").spoken().toStdString(), "Finishes around 09:41");
}

}  // namespace
}  // namespace quillary::ui
