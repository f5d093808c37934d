#include "QuillaryUI/Components/LowDiskWarningController.hpp"

#include <mutex>

#include "tests/QuillaryUI/LiveDataFixture.hpp"

namespace quillary::ui {
namespace {
namespace fs = std::filesystem;
using DiskWarning::Level;
using testing::LiveDataTest;

constexpr std::int64_t GB = 1'000'000'000;

// Free space the test decides.
struct FakeDisk {
    std::mutex lock;
    std::optional<std::int64_t> free;
    LowDiskWarningController::FreeSpaceProbe probe() {
        return [this] {
            std::lock_guard guard(lock);
            return free;
        };
    }
    void set(std::optional<std::int64_t> bytes) {
        std::lock_guard guard(lock);
        free = bytes;
    }
};

class LowDiskWarningControllerTest : public LiveDataTest {
protected:
    static Settings thresholds(std::int64_t hud, std::int64_t modal) {
        Settings settings;
        settings.diskWarnHudGb = hud;
        settings.diskWarnModalGb = modal;
        return settings;
    }
    void evaluate(LowDiskWarningController& controller) {
        bool done = false;
        controller.evaluate([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    FakeDisk disk;
};

TEST_F(LowDiskWarningControllerTest, StageFollowsTheThresholds) {
    struct Case {
        std::int64_t hud;
        std::int64_t modal;
        std::optional<std::int64_t> free;
        Level level;
    };
    const Case cases[] = {
        {5, 2, 1'500'000'000, Level::modal}, {5, 2, 3 * GB, Level::hud},   {5, 2, 2 * GB, Level::hud},
        {5, 2, 5 * GB, Level::none},         {5, 0, 1, Level::hud},        {5, 0, 4 * GB, Level::hud},
        {2, 5, 4 * GB, Level::modal},        {0, 0, 0, Level::none},       {5, 2, std::nullopt, Level::none},
        {5, 2, 0, Level::modal},             {20'000'000'000, 0, 4 * GB, Level::hud},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.hud) + "/" + std::to_string(test.modal) + " free " +
                     (test.free ? std::to_string(*test.free) : "unknown"));
        disk.set(test.free);
        LowDiskWarningController controller(thresholds(test.hud, test.modal), disk.probe());
        evaluate(controller);
        EXPECT_EQ(controller.level(), test.level);
        EXPECT_EQ(controller.freeBytes(), test.free);
        if (test.level == Level::none) {
            EXPECT_FALSE(controller.estimate().has_value());
        }
    }
}

TEST_F(LowDiskWarningControllerTest, BothStagesOffNeverOpensTheDatabase) {
    disk.set(0);
    LowDiskWarningController controller(thresholds(0, 0), disk.probe());
    evaluate(controller);
    EXPECT_EQ(controller.level(), Level::none);
    EXPECT_FALSE(fs::exists(Paths::stateDatabaseURL()));
}

TEST_F(LowDiskWarningControllerTest, DerivedValuesOfTheEstimate) {
    // Target 5 GB; free 1 GB; media of the estimate sized by the files below.
    addEpisodes({});
    const fs::path media = Paths::mediaDir() / "show" / "a.mp3";
    testsupport::writeFile(media, std::string(3000, 'x'));
    Episode done = episode("a", "show", "done");
    done.mp3Path = media.string();
    addEpisodes({done});
    disk.set(5 * GB - 4000);
    LowDiskWarningController short_(thresholds(5, 2), disk.probe());
    evaluate(short_);
    ASSERT_TRUE(short_.estimate().has_value());
    EXPECT_EQ(short_.estimate()->mediaBytes, 3000);
    EXPECT_FALSE(short_.cleanupWouldBeEnough());
    EXPECT_EQ(short_.bytesStillShort(), 1000);
    disk.set(5 * GB - 3000);
    evaluate(short_);
    EXPECT_TRUE(short_.cleanupWouldBeEnough());
    EXPECT_EQ(short_.bytesStillShort(), 0);
    // Without an estimate: not enough, and the whole shortfall is missing.
    LowDiskWarningController unknown(thresholds(5, 2), disk.probe());
    EXPECT_FALSE(unknown.cleanupWouldBeEnough());
}

TEST_F(LowDiskWarningControllerTest, DismissalLastsUntilTheNextTickAndBlockersAreRead) {
    store().meta().setMeta(AutomationStatus::metaKey,
                           R"({"lastSkipReason":"onBattery","lastSkipReasons":["onBattery","lowPowerMode"]})");
    disk.set(3 * GB);
    LowDiskWarningController controller(thresholds(5, 2), disk.probe());
    evaluate(controller);
    EXPECT_EQ(controller.drainBlockers(),
              (std::vector<AutomationSkipReason>{AutomationSkipReason::onBattery, AutomationSkipReason::lowPowerMode}));
    controller.dismiss();
    disk.set(GB);
    controller.settingsChanged(thresholds(5, 2));  // another stage, still dismissed
    ASSERT_TRUE(waitFor([&] { return controller.level() == Level::modal; }));
    EXPECT_TRUE(controller.dismissed());
    controller.tick();
    EXPECT_FALSE(controller.dismissed());
    disk.set(10 * GB);
    evaluate(controller);
    EXPECT_EQ(controller.level(), Level::none);
    EXPECT_FALSE(controller.estimate().has_value());
    EXPECT_TRUE(controller.drainBlockers().empty());
    const auto changes = logged("Maintenance", "LowDiskWarning: level changed");
    ASSERT_EQ(changes.size(), 3u);  // none→hud, hud→modal, modal→none; repeats write nothing
    EXPECT_EQ(context(changes[0], "to"), "hud");
    EXPECT_EQ(logged("Maintenance", "LowDiskWarning: dismissed by user").size(), 1u);
}

TEST_F(LowDiskWarningControllerTest, StartTwiceWatchesOnce) {
    disk.set(10 * GB);
    LowDiskWarningController controller(thresholds(5, 2), disk.probe());
    controller.start();
    controller.start();
    ASSERT_TRUE(waitFor([&] { return controller.freeBytes().has_value(); }));
    EXPECT_EQ(logged("Maintenance", "LowDiskWarning: watching").size(), 1u);
    controller.stop();
}

// "Clean up now" deletes the media of done episodes inside the media folder
// and nothing else: not media still needed, not files the database points
// at elsewhere.
TEST_F(LowDiskWarningControllerTest, CleanUpDeletesOnlyDoneMediaInsideTheMediaFolder) {
    const fs::path doneMedia = Paths::mediaDir() / "show" / "done.mp3";
    const fs::path pendingMedia = Paths::mediaDir() / "show" / "pending.mp3";
    const fs::path transcript = dir / "transcripts" / "show" / "done.md";
    const fs::path elsewhere = dir / "Documents" / "thesis.pdf";
    for (const auto& file : {doneMedia, pendingMedia, transcript, elsewhere}) testsupport::writeFile(file, "bytes");
    Episode done = episode("done", "show", "done");
    done.mp3Path = doneMedia.string();
    Episode pending = episode("pending", "show", "pending");
    pending.mp3Path = pendingMedia.string();
    Episode pointsAtTranscript = episode("t", "show", "done");
    pointsAtTranscript.mp3Path = transcript.string();
    Episode pointsElsewhere = episode("e", "show", "done");
    pointsElsewhere.mp3Path = elsewhere.string();
    addEpisodes({done, pending, pointsAtTranscript, pointsElsewhere});
    Settings settings = thresholds(5, 2);
    settings.outputRoot = (dir / "transcripts").string();
    disk.set(GB);
    LowDiskWarningController controller(settings, disk.probe());
    evaluate(controller);
    EXPECT_EQ(controller.estimate()->mediaCount, 1);
    bool cleaned = false;
    controller.cleanUp([&] { cleaned = true; });
    EXPECT_TRUE(controller.isCleaning());
    controller.cleanUp();  // a second request while one runs is dropped
    ASSERT_TRUE(waitFor([&] { return cleaned; }));
    EXPECT_FALSE(controller.isCleaning());
    EXPECT_FALSE(fs::exists(doneMedia));
    EXPECT_TRUE(fs::exists(pendingMedia));
    EXPECT_TRUE(fs::exists(transcript));
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_EQ(logged("Maintenance", "LowDiskWarning: cleanup requested").size(), 1u);
    const auto finished = logged("Maintenance", "LowDiskWarning: cleanup finished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(context(finished[0], "freedBytes"), "5");
    EXPECT_EQ(context(finished[0], "level"), "modal");  // the fake disk did not grow
}

}  // namespace
}  // namespace quillary::ui
