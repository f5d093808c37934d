#include "QuillaryUI/Screens/Queue/QueueView.hpp"

#include <filesystem>
#include <iostream>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/EmptyStateView.hpp"
#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Screens/Queue/NowTranscribingRow.hpp"
#include "QuillaryUI/Screens/Queue/QueueComponentGallery.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "QuillaryUI/Screens/Queue/QueueRow.hpp"
#include "QuillaryUI/Screens/Queue/QueueControls.hpp"
#include "QuillaryUI/Screens/Queue/QueueSectionHeader.hpp"
#include "QuillaryUI/Screens/Queue/QueueStatusStrip.hpp"
#include "QuillaryUI/Screens/Queue/QueueTableCard.hpp"
#include "QuillaryUI/Screens/Queue/QueueTransportButton.hpp"
#include "QuillaryUI/Screens/Queue/UpNextList.hpp"
#include "QuillaryUI/Snapshots.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "tests/QuillaryUI/Screens/Queue/RecordingQueueActions.hpp"

namespace quillary::ui {
namespace {

using S = EpisodeStatusUI;

QueueItem item(const std::string& id, const std::string& show, const std::string& title, S status, QueueLane lane,
               std::optional<double> progress, std::optional<std::string> step, const std::string& eta,
               const AvatarColors& colors) {
    QueueItem row;
    row.id = id;
    row.showTitle = show;
    row.episodeTitle = title;
    row.status = status;
    row.lane = lane;
    row.progress = progress;
    row.stepLabel = std::move(step);
    row.eta = eta;
    row.avatarColors = colors;
    row.initials = QueueViewModel::sampleInitials(show);
    return row;
}

// Five episodes, each in a state of its own.
std::vector<QueueItem> fiveEpisodes() {
    const AvatarPalette palette;
    return {
        item("g1", "Quiet River Notes", "The long walk upstream", S::transcribing, QueueLane::nowTranscribing, 0.62,
             "2/2", "3m 40s", palette.colors()[0]),
        item("g2", "Atlas", "Maps that lie", S::downloading, QueueLane::nowTranscribing, 0.3, "1/2", "12m 5s",
             palette.colors()[4]),
        item("g3", "Night Shift Radio", "Call-in hour, part two", S::pending, QueueLane::upNext, std::nullopt,
             std::nullopt, "—", palette.colors()[2]),
        item("g4", "Field Recordings", "Dawn chorus at the marsh", S::queued, QueueLane::comingUp, std::nullopt,
             std::nullopt, "~20m", palette.colors()[5]),
        item("g5", "Atlas", "The cartographer's apprentice", S::failed, QueueLane::comingUp, std::nullopt,
             std::nullopt, "—", palette.colors()[4]),
    };
}

QueueTimings runTimings() { return {"07:02", "41m", "6m 12s", "1h 18m", "Fri 09:01"}; }

template <typename T>
std::vector<T*> visible(QWidget& view) {
    std::vector<T*> found;
    for (T* child : view.findChildren<T*>())
        if (child->isVisibleTo(&view)) found.push_back(child);
    return found;
}

std::vector<std::string> headings(QWidget& view) {
    std::vector<std::string> titles;
    for (QueueSectionHeader* header : visible<QueueSectionHeader>(view)) titles.push_back(header->title().toStdString());
    return titles;
}

TEST(QueueViewTest, SampleModeShowsEveryLaneAndItsActionsDoNothing) {
    QueueViewModel model(fiveEpisodes(), runTimings());
    QueueView view(model);
    view.resize(1200, 800);
    view.show();
    EXPECT_FALSE(view.useLiveController());
    EXPECT_EQ(headings(view), (std::vector<std::string>{"Now transcribing", "Up Next", "Coming up"}));
    EXPECT_EQ(visible<NowTranscribingRow>(view).size(), 2u);
    ASSERT_EQ(visible<QueueTableCard>(view).size(), 1u);
    EXPECT_EQ(visible<QueueTableCard>(view)[0]->sortedRows(), (std::vector<std::string>{"g4", "g5"}));
    // A model with downloads counts as running for the strip, never for the band or the top bar.
    EXPECT_EQ(view.resolvedSummary().kind, QueueStatusSummary::Kind::transcribing);
    EXPECT_EQ(view.barRunState(), QueueRunState::stopped);
    EXPECT_NE(view.findChild<QWidget*>("runFigures")->graphicsEffect(), nullptr);
    const ScreenTopBar bar = view.topBar();
    EXPECT_EQ(bar.title.toStdString(), "Queue");
    EXPECT_EQ(bar.stateToken.toString().toStdString(), "stopped|");
    std::unique_ptr<QWidget> actions(bar.actions());
    auto* controls = actions->findChild<QueueControls*>();
    ASSERT_NE(controls, nullptr);
    controls->startButton()->click();
    EXPECT_EQ(view.barRunState(), QueueRunState::stopped);
}

TEST(QueueViewTest, AnEmptyStoppedQueueOffersToAddASource) {
    QueueViewModel model;
    QueueView view(model);
    view.show();
    EXPECT_TRUE(visible<QueueStatusStrip>(view).empty());
    EXPECT_TRUE(headings(view).empty());
    ASSERT_EQ(visible<EmptyStateView>(view).size(), 1u);
    std::vector<std::pair<QString, QVariantMap>> posted;
    QMetaObject::Connection listening = QObject::connect(
        &AppNotificationCenter::shared(), &AppNotificationCenter::posted,
        [&](const QString& name, const QVariantMap& info) { posted.emplace_back(name, info); });
    visible<EmptyStateView>(view)[0]->findChild<PrimaryButton*>()->click();
    QObject::disconnect(listening);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first.toStdString(), "quillary.openAddSource");
    EXPECT_EQ(posted[0].second.value("source").toString().toStdString(), "queue.emptyState");
}

TEST(QueueViewTest, UpNextOnlyStillShowsTheEmptyTable) {
    std::vector<QueueItem> rows = fiveEpisodes();
    QueueViewModel model({rows[2]});
    QueueView view(model);
    view.show();
    EXPECT_EQ(headings(view), (std::vector<std::string>{"Up Next", "Coming up"}));
    ASSERT_EQ(visible<QueueTableCard>(view).size(), 1u);
    EXPECT_TRUE(visible<QueueTableCard>(view)[0]->sortedRows().empty());
    // Stopped with an episode waiting: the strip with Start, the band below it.
    ASSERT_EQ(visible<QueueStatusStrip>(view).size(), 1u);
    EXPECT_EQ(visible<QueueStatusStrip>(view)[0]->summary().kind, QueueStatusSummary::Kind::idle);
}

TEST(QueueViewTest, NewRowsKeepTheTablesSelection) {
    QueueViewModel model(fiveEpisodes(), runTimings());
    QueueView view(model);
    view.show();
    QueueTableCard* table = visible<QueueTableCard>(view).at(0);
    table->setSelection({"g5"});
    std::vector<QueueItem> rows = fiveEpisodes();
    rows[3].eta = "~19m";
    model.setItems(rows);
    ASSERT_EQ(visible<QueueTableCard>(view).at(0), table);
    EXPECT_EQ(table->selection(), (std::set<std::string>{"g5"}));
}

TEST(QueueViewTest, TheLiveScreenOverAnIdleControllerShowsTheStoppedEmptyQueue) {
    std::shared_ptr<QueueController> controller = QueueController::makeNoOp();
    QueueView view(*controller, nullptr);
    view.show();
    EXPECT_TRUE(view.useLiveController());
    EXPECT_TRUE(visible<QueueStatusStrip>(view).empty());
    EXPECT_EQ(visible<EmptyStateView>(view).size(), 1u);
    EXPECT_EQ(view.topBar().stateToken.toString().toStdString(), "stopped|");
    controller->waitForBackgroundWork();
}

// The queue screen as the window shows it: the top bar's title and controls over the screen.
class FramedQueueScreen : public QWidget {
public:
    explicit FramedQueueScreen(QueueViewModel& model) {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Zezud::windowBG());
        setPalette(palette);
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* view = new QueueView(model, this);
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(20, 10, 20, 6);
        bar->addWidget(new TokenLabel(view->topBar().title, ZezudFont::system(15, QFont::Bold), Zezud::ink(), this));
        bar->addStretch(1);
        QWidget* actions = view->topBar().actions();
        actions->setParent(this);
        bar->addWidget(actions);
        stack->addLayout(bar);
        stack->addWidget(view, 1);
    }
};

TEST(QueueViewSnapshotTest, TheSampleInLightAndDark) {
    std::filesystem::create_directories(QUILLARY_UI_SNAPSHOT_DIR);
    const std::unique_ptr<QueueViewModel> model = QueueViewModel::sample();
    for (const bool dark : {false, true}) {
        AppearanceSetting::shared().set(dark ? Appearance::dark : Appearance::light);
        FramedQueueScreen screen(*model);
        const std::filesystem::path to =
            std::filesystem::path(QUILLARY_UI_SNAPSHOT_DIR) / (dark ? "queue-dark.png" : "queue-light.png");
        Snapshots::render(screen, dark, to);
        std::cout << "Queue screen: " << to.string() << "\n";
        const QImage picture(QString::fromStdString(to.string()));
        ASSERT_EQ(picture.size(), QSize(2400, 1600));
        // The window background shows in the corner under the table card.
        const Appearance appearance = dark ? Appearance::dark : Appearance::light;
        EXPECT_EQ(QColor(picture.pixel(2396, 1596)), Zezud::windowBG().resolved(appearance));
    }
    AppearanceSetting::shared().set(Appearance::light);
}

TEST(QueueViewSnapshotTest, TheComponentGalleryDrawsOneListRowPerModelRow) {
    std::filesystem::create_directories(QUILLARY_UI_SNAPSHOT_DIR);
    const std::unique_ptr<QueueViewModel> model = QueueViewModel::sample();
    QueueComponentGallery gallery(*model);
    EXPECT_EQ(gallery.findChildren<QueueRow*>().size(), model->items().size());
    const std::filesystem::path to = std::filesystem::path(QUILLARY_UI_SNAPSHOT_DIR) / "queue-components-light.png";
    Snapshots::render(gallery, false, to);
    std::cout << "Queue gallery: " << to.string() << "\n";
}

}  // namespace
}  // namespace quillary::ui
