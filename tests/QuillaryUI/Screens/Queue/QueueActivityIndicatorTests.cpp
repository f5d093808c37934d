#include "QuillaryUI/Screens/Queue/QueueActivityIndicator.hpp"

#include <gtest/gtest.h>

#include "QuillaryUI/Components/SpinnerView.hpp"

namespace quillary::ui {
namespace {

using Kind = QueueStatusSummary::Kind;

QueueStatusSummary summary(Kind kind, std::optional<int> percent, int done, int total) {
    QueueStatusSummary s;
    s.kind = kind;
    s.percent = percent;
    s.doneCount = done;
    s.totalCount = total;
    return s;
}

TEST(QueueActivityIndicatorTest, DetailTextPerKind) {
    const struct {
        QueueStatusSummary s;
        std::optional<QString> detail;
    } cases[] = {
        {summary(Kind::transcribing, 13, 0, 1), "Transcribing 13 %"},
        {summary(Kind::transcribing, std::nullopt, 0, 1), "Transcribing"},
        {summary(Kind::transcribing, 50, 2, 5), "Transcribing 3/5"},
        {summary(Kind::downloading, 20, 10, 10), "Downloading 10/10"},
        {summary(Kind::diarizing, 43, 0, 4), "Identifying speakers … 43 %"},
        {summary(Kind::paused, std::nullopt, 0, 3), "Paused"},
        {summary(Kind::starting, std::nullopt, 0, 0), std::nullopt},
        {summary(Kind::modelLoading, std::nullopt, 0, 1), std::nullopt},
        {summary(Kind::pausing, std::nullopt, 0, 1), std::nullopt},
        {summary(Kind::idle, std::nullopt, 0, 0), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(QueueActivityIndicator::detailText(c.s), c.detail) << int(c.s.kind);
}

TEST(QueueActivityIndicatorTest, HiddenWhileStoppedSpinsWhileActiveAndTaps) {
    int taps = 0;
    QWidget window;
    auto* chip = new QueueActivityIndicator([&] { ++taps; }, &window);
    window.show();
    EXPECT_FALSE(chip->isVisible());
    chip->setSummary(summary(Kind::pausing, std::nullopt, 0, 1));
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(chip->findChild<SpinnerView*>()->isVisible());
    EXPECT_EQ(chip->toolTip().toStdString(), "Pausing — finishing current item, then pausing");
    chip->setSummary(summary(Kind::paused, std::nullopt, 0, 1));
    EXPECT_FALSE(chip->findChild<SpinnerView*>()->isVisible());
    EXPECT_EQ(chip->accessibleName().toStdString(), "Paused");
    chip->click();
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace quillary::ui
