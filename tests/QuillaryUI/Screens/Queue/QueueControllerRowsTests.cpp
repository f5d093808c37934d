#include "tests/QuillaryUI/Screens/Queue/QueueControllerFixture.hpp"

namespace quillary::ui {
namespace {
using testing::QueueControllerTest;

TEST(QueueRowTest, ActiveRowsShowTheFractionOfTheirStep) {
    struct Case {
        std::string status;
        std::optional<double> progress;
        std::optional<std::string> phase;
        std::optional<double> rowProgress;
        std::optional<std::string> stepLabel;
        std::string eta;
    };
    const std::vector<Case> cases{
        {"transcribing", 0.56, std::nullopt, 0.5, "2/2", "eta 0.56"},
        {"downloading", 0.06, std::nullopt, 0.5, "1/2", "eta 0.06"},
        {"downloading", std::nullopt, std::nullopt, 0.0, "1/2", "eta none"},
        {"transcribing", 0.3, "modelLoading", std::nullopt, std::nullopt, "\u2014"},
        {"pending", 0.4, std::nullopt, 0.4, std::nullopt, "eta 0.40"},
        {"pending", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "eta none"},
    };
    const RowEta eta = [](std::optional<double> progress) {
        if (!progress) return std::string("eta none");
        char text[16];
        std::snprintf(text, sizeof text, "eta %.2f", *progress);
        return std::string(text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status + " " + std::to_string(c.progress.value_or(-1)) + " " + c.phase.value_or("-"));
        QueueRunnerItem item{"g", "show", "Title", c.status, 0, c.progress, c.phase};
        const QueueItem row = queueRow(item, {}, eta);
        ASSERT_EQ(row.progress.has_value(), c.rowProgress.has_value());
        if (c.rowProgress) {
            EXPECT_NEAR(*row.progress, *c.rowProgress, 1e-9);
        }
        EXPECT_EQ(row.stepLabel, c.stepLabel);
        EXPECT_EQ(row.eta, c.eta);
        EXPECT_EQ(row.isModelLoading, c.phase == "modelLoading");
    }
}

TEST(QueueRowTest, StatusLaneAndShowFieldsComeFromTheItemAndTheMaps) {
    QueueShowMaps maps;
    maps.displayNameBySlug = {{"known", "Known Show"}};
    maps.artworkBySlug = {{"known", "https://img.example.invalid/a.png"}, {"blank", ""}};
    const RowEta eta = [](std::optional<double>) { return std::string("-"); };

    const QueueItem unknown = queueRow({"g1", "known", "T", "mystery", 5, std::nullopt, "diarizing"}, maps, eta);
    EXPECT_EQ(unknown.status, EpisodeStatusUI::pending);
    EXPECT_EQ(unknown.lane, QueueLane::comingUp);  // from the raw text, not the shown status
    EXPECT_EQ(unknown.showTitle, "Known Show");
    EXPECT_EQ(unknown.artworkUrl, "https://img.example.invalid/a.png");
    EXPECT_TRUE(unknown.isDiarizing);

    const QueueItem upNext = queueRow({"g2", "blank", "T", "pending", 3, std::nullopt, std::nullopt}, maps, eta);
    EXPECT_EQ(upNext.lane, QueueLane::upNext);
    EXPECT_EQ(upNext.showTitle, "blank");  // no display name: the slug
    EXPECT_FALSE(upNext.artworkUrl.has_value());  // an empty artwork text is none
    EXPECT_EQ(upNext.avatarColors, AvatarPalette().colors("blank"));

    Episode parked;
    parked.guid = "g3";
    parked.showSlug = "known";
    parked.title = "Parked";
    parked.statusText = "deferred";
    const QueueItem deferred = deferredQueueRow(parked, maps);
    EXPECT_EQ(deferred.status, EpisodeStatusUI::deferred);
    EXPECT_EQ(deferred.lane, QueueLane::comingUp);
    EXPECT_EQ(deferred.eta, "\u2014");
    EXPECT_FALSE(deferred.progress.has_value());
    EXPECT_EQ(deferred.showTitle, "Known Show");
}

TEST(QueueRowTest, InitialsOfShowSlugs) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"morning-news-daily", "MN"}, {"podcast", "PO"}, {"---", "??"}, {"", "??"}, {"a", "A"}, {"-x--y-", "XY"},
        {"über-alles", "ÜA"},
    };
    for (const auto& [slug, initials] : cases) EXPECT_EQ(queueRowInitials(slug), initials) << slug;
}

TEST_F(QueueControllerTest, UpNextOperationsRoundTripThroughTheLibrary) {
    addPending({"a", "b", "c", "d"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a", "b", "c", "d"}));

    queue.addToUpNext({"c"});
    ASSERT_TRUE(showsItems({"c", "a", "b", "d"}));
    EXPECT_EQ(row("c").lane, QueueLane::upNext);
    EXPECT_EQ(row("a").lane, QueueLane::comingUp);

    queue.addToUpNext({"d"});  // to the bottom of Up Next
    ASSERT_TRUE(showsItems({"c", "d", "a", "b"}));
    queue.playNext({"b"});  // to its top
    ASSERT_TRUE(showsItems({"b", "c", "d", "a"}));

    queue.reorderUpNext({"d", "b", "c"});
    ASSERT_TRUE(showsItems({"d", "b", "c", "a"}));

    queue.removeFromUpNext({"b", "d"});
    ASSERT_TRUE(showsItems({"c", "a", "b", "d"}));
    EXPECT_EQ(row("b").lane, QueueLane::comingUp);
}

TEST_F(QueueControllerTest, DeferReinstateAndFinalRemoveRoundTrip) {
    addPending({"a", "b", "c"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a", "b", "c"}));

    queue.removeFromQueue({"a", "b"});
    ASSERT_TRUE(showsItems({"c"}));
    ASSERT_TRUE(waitFor([&] { return queue.deferredItems().size() == 2; }));
    EXPECT_EQ(statusOf("a"), "deferred");
    EXPECT_EQ(logged("QueueController", "Removed from queue (parked as deferred)").size(), 1u);

    queue.reinstate({"a"});
    ASSERT_TRUE(showsDeferred({"b"}));
    ASSERT_TRUE(waitFor([&] { return ids(queue.items()).size() == 2; }));
    EXPECT_EQ(statusOf("a"), "pending");

    queue.reinstateToUpNext({"b"});
    ASSERT_TRUE(showsDeferred({}));
    ASSERT_TRUE(waitFor([&] { return !ids(queue.items()).empty() && ids(queue.items()).front() == "b"; }));
    EXPECT_EQ(row("b").lane, QueueLane::upNext);

    queue.finalRemove({"c", "missing"});
    ASSERT_TRUE(waitFor([&] { return ids(queue.items()).size() == 2; }));
    EXPECT_EQ(statusOf("c"), "skipped");
    EXPECT_TRUE(queue.deferredItems().empty());
    const auto removed = logged("QueueController", "Permanently removed from queue (status=skipped)");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(context(removed[0], "guids"), "c,missing");
}

TEST_F(QueueControllerTest, EmptyListsWriteNothingButAnEmptyReorderStillReloads) {
    addPending({"a"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a"}));
    int itemAssignments = 0;
    QObject::connect(&queue, &QueueController::assigned, [&](QueueController::Property property) {
        if (property == QueueController::Property::items) ++itemAssignments;
    });
    queue.addToUpNext({});
    queue.removeFromQueue({});
    queue.reinstate({});
    queue.finalRemove({});
    queue.waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(itemAssignments, 0);

    queue.reorderUpNext({});
    ASSERT_TRUE(waitFor([&] { return itemAssignments > 0; }));
}

TEST_F(QueueControllerTest, AnUnavailableLibraryRefusesToRunButStillPausesAndStops) {
    QueueController::Parts unavailable = parts();
    unavailable.store = offThread([] { return StateStore::inMemory(); });
    unavailable.reader = std::nullopt;
    unavailable.stateStoreAvailable = false;
    QueueController& queue = make(std::move(unavailable));
    EXPECT_FALSE(queue.stateStoreAvailable());

    queue.start(std::nullopt);
    queue.resume();
    queue.enqueueFrontAndStart("a", true);
    Settings settings;
    settings.autoStartQueue = true;
    queue.autoStartIfEnabled(settings);
    std::vector<std::string> actions;
    for (const LogLine& line : logged("QueueController", "QueueController: action ignored — state DB unavailable")) {
        EXPECT_EQ(line.level, LogLevel::error);
        actions.push_back(context(line, "action"));
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"start", "resume", "enqueue", "autoStartIfEnabled"}));
    EXPECT_EQ(queue.runState(), QueueRunState::stopped);

    queue.pause();
    queue.stop();
    EXPECT_EQ(logged("QueueController", "QueueController pause requested").size(), 1u);
    EXPECT_EQ(logged("QueueController", "QueueController stop requested").size(), 1u);
    queue.finishedGuids({"a"}, [&](std::set<std::string> done) { EXPECT_TRUE(done.empty()); });
}

TEST_F(QueueControllerTest, TheNoOpControllerShowsNothingAndRunsNothing) {
    std::shared_ptr<QueueController> queue = QueueController::makeNoOp();
    EXPECT_TRUE(queue->stateStoreAvailable());
    queue->start(std::nullopt);
    EXPECT_EQ(queue->runState(), QueueRunState::stopped);
    EXPECT_TRUE(queue->items().empty());
    queue->waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_TRUE(queue->deferredItems().empty());
}

}  // namespace
}  // namespace quillary::ui
