// The update flow's floating windows, driven the way an updater drives
// them, on the offscreen platform.
#include <filesystem>
#include <iostream>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "Quillary/Updates/FloatingWindowUpdatePresenter.hpp"
#include "Quillary/Updates/QuillaryUpdaterDriver.hpp"
#include "Quillary/Updates/UpdateProgressPanel.hpp"
#include "Quillary/Updates/UpdaterStart.hpp"
#include "Quillary/Updates/ProgressState.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"
#include "QuillaryUI/Screens/Queue/IndeterminateBar.hpp"
#include "QuillaryUI/Screens/Queue/ProgressBar.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"
#include "QuillaryUI/Updates/UpdateAvailableSheet.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace std::chrono_literals;
using quillary::app::FloatingWindowUpdatePresenter;
using quillary::app::QuillaryUpdaterDriver;
using quillary::app::UpdateProgressPanel;
using Choice = QuillaryUpdaterDriver::Choice;

namespace {

const auto now = std::chrono::system_clock::time_point{} + 1000h;

// An updater that finds version 2.0.0 when asked and, once told to
// install, downloads 1200 of 1000 announced bytes, unpacks and waits for
// the relaunch, reporting each step to the driver.
class FakeUpdater : public quillary::app::Updater {
public:
    explicit FakeUpdater(QuillaryUpdaterDriver& driver) : driver_(driver) {}

    std::vector<Choice> replies;
    int cancels = 0;
    std::string notes = "<p>Faster search</p>";

    bool isUpdateCapable() const override { return true; }
    void setAutomaticChecks(bool) override {}
    void setAutomaticDownloads(bool) override {}
    void setCheckInterval(double) override {}
    std::optional<std::string> start() override { return std::nullopt; }
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override {
        driver_.userInitiatedCheckStarted();
        driver_.updateFound({"2.0.0", "https://github.com/o/a/releases/2.0.0", "", notes}, true,
                            [this](Choice choice) { replies.push_back(choice); });
    }
    void download() {
        driver_.downloadStarted([this] { ++cancels; });
        driver_.expectedContentLength(1000);
    }
    void receive(std::uint64_t bytes) { driver_.dataReceived(bytes); }

private:
    QuillaryUpdaterDriver& driver_;
};

struct Fixture {
    testsupport::TempDir folder;
    FloatingWindowUpdatePresenter presenter;
    std::vector<std::string> alerts;
    std::function<void()> quiesced;
    QuillaryUpdaterDriver driver{presenter, [this](std::function<void()> done) { quiesced = std::move(done); },
                                 {[this](const std::string& t, const std::string&) { alerts.push_back(t); },
                                  [this](const std::string& t, const std::string&) { alerts.push_back(t); }},
                                 folder / "settings.yaml", [] { return now; }};
    std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>(driver);

    Fixture() {
        quillary::Settings settings;
        settings.autoInstallUpdates = false;
        quillary::SettingsStore::save(settings, folder / "settings.yaml");
        quillary::app::UpdaterStart::run(updater, settings);
    }
    ~Fixture() { QApplication::processEvents(); }

    quillary::ui::UpdateAvailableSheet* sheet() const {
        return presenter.window() ? presenter.window()->findChild<quillary::ui::UpdateAvailableSheet*>() : nullptr;
    }
    UpdateProgressPanel* panel() const {
        return driver.progressWindow() ? driver.progressWindow()->findChild<UpdateProgressPanel*>() : nullptr;
    }
    int visibleFloatingWindows() const {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && dynamic_cast<quillary::app::FloatingUpdateWindow::Window*>(widget)) ++count;
        }
        return count;
    }
};

TEST(UpdateWindowsTest, CheckFromTheMenuShowsOneFloatingPopupThatClosesBeforeItAnswers) {
    Fixture f;
    quillary::ui::UpdaterSettingsBridge::shared().checkNow();
    ASSERT_TRUE(f.sheet());
    auto* window = f.presenter.window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(f.sheet()->version(), "2.0.0");
    EXPECT_EQ(f.sheet()->highlights(), std::vector<std::string>{"Faster search"});
    // The card sits in 28 points of space that carries its shadow.
    EXPECT_EQ(window->width(), quillary::ui::UpdateAvailableSheet::cardWidth + 2 * 28);

    // A second find replaces the popup rather than stacking another.
    quillary::ui::UpdaterSettingsBridge::shared().checkNow();
    EXPECT_EQ(f.visibleFloatingWindows(), 1);

    QTest::mouseClick(f.sheet()->skipButton(), Qt::LeftButton);
    EXPECT_FALSE(f.presenter.window());
    EXPECT_EQ(f.visibleFloatingWindows(), 0);
    EXPECT_EQ(f.updater->replies, std::vector<Choice>{Choice::skip});
    EXPECT_EQ(quillary::SettingsStore::load(f.folder / "settings.yaml", false).skippedUpdateVersion, "2.0.0");
}

TEST(UpdateWindowsTest, ReturnInstallsAndTheProgressPanelFollowsTheDownloadToTheRelaunch) {
    Fixture f;
    f.updater->checkForUpdates();
    ASSERT_TRUE(f.sheet());
    f.presenter.window()->activateWindow();
    QTest::keyClick(f.sheet(), Qt::Key_Return);
    EXPECT_EQ(f.updater->replies, std::vector<Choice>{Choice::install});
    EXPECT_FALSE(f.presenter.window());

    f.updater->download();
    ASSERT_TRUE(f.panel());
    EXPECT_TRUE(f.driver.progressWindow()->isVisible());
    EXPECT_EQ(f.panel()->titleLabel()->text(), "Downloading update…");
    EXPECT_TRUE(dynamic_cast<quillary::ui::IndeterminateBar*>(f.panel()->bar()));
    ASSERT_TRUE(f.panel()->cancelButton());
    f.updater->receive(600);
    auto* bar = dynamic_cast<quillary::ui::ProgressBar*>(f.panel()->bar());
    ASSERT_TRUE(bar);
    EXPECT_DOUBLE_EQ(bar->progress(), 0.6);
    f.updater->receive(600);
    EXPECT_DOUBLE_EQ(dynamic_cast<quillary::ui::ProgressBar*>(f.panel()->bar())->progress(), 1.0);
    QTest::mouseClick(f.panel()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(f.updater->cancels, 1);

    f.driver.extractionStarted();
    EXPECT_FALSE(f.panel()->cancelButton());
    EXPECT_EQ(f.panel()->titleLabel()->text(), "Extracting update…");
    f.driver.extractionProgress(0.25);
    EXPECT_DOUBLE_EQ(dynamic_cast<quillary::ui::ProgressBar*>(f.panel()->bar())->progress(), 0.25);

    std::vector<Choice> relaunch;
    f.driver.readyToInstallAndRelaunch([&](Choice choice) { relaunch.push_back(choice); });
    EXPECT_EQ(f.panel()->titleLabel()->text(), "Installing update…");
    EXPECT_TRUE(dynamic_cast<quillary::ui::IndeterminateBar*>(f.panel()->bar()));
    EXPECT_TRUE(relaunch.empty());
    ASSERT_TRUE(f.quiesced);
    f.quiesced();
    EXPECT_EQ(relaunch, std::vector<Choice>{Choice::install});

    int acknowledged = 0;
    f.driver.installed(true, [&] { ++acknowledged; });
    EXPECT_EQ(acknowledged, 1);
    EXPECT_FALSE(f.driver.progressWindow());
    EXPECT_EQ(f.visibleFloatingWindows(), 0);
}

TEST(UpdateWindowsTest, AnUpdaterErrorClosesThePopupAndThePanelBeforeItsAlert) {
    Fixture f;
    f.updater->notes = "<p></p>";
    f.updater->checkForUpdates();
    ASSERT_TRUE(f.sheet());
    EXPECT_TRUE(f.sheet()->highlights().empty());
    f.driver.extractionProgress(0.5);
    ASSERT_TRUE(f.panel());
    EXPECT_FALSE(f.panel()->cancelButton()) << "a panel opened by a later step has no Cancel";
    EXPECT_EQ(f.visibleFloatingWindows(), 2);
    int acknowledged = 0;
    f.driver.updaterError("The feed could not be read.", [&] { ++acknowledged; });
    EXPECT_EQ(f.visibleFloatingWindows(), 0);
    EXPECT_EQ(f.alerts, std::vector<std::string>{"Update check failed"});
    EXPECT_EQ(acknowledged, 1);
    EXPECT_TRUE(f.updater->replies.empty()) << "the popup's buttons were never pressed";
}

TEST(UpdateWindowsSnapshotTest, ProgressPanelInLightAndDark) {
    std::filesystem::create_directories(QUILLARY_APP_SNAPSHOT_DIR);
    for (const bool dark : {false, true}) {
        quillary::ui::AppearanceSetting::shared().set(dark ? quillary::ui::Appearance::dark
                                                           : quillary::ui::Appearance::light);
        quillary::app::ProgressState state("Downloading update…", 0.4, [] {});
        UpdateProgressPanel panel(state);
        panel.adjustSize();
        EXPECT_EQ(panel.width(), UpdateProgressPanel::cardWidth + 2 * UpdateProgressPanel::margin);
        QImage picture(panel.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(dark ? QColor(40, 40, 44) : QColor(236, 236, 240));
        panel.render(&picture, {}, {}, QWidget::DrawChildren);
        const std::filesystem::path to = std::filesystem::path(QUILLARY_APP_SNAPSHOT_DIR) /
                                         (dark ? "update-progress-dark.png" : "update-progress-light.png");
        picture.save(QString::fromStdString(to.string()));
        std::cout << "Update progress panel: " << to.string() << "\n";
    }
    quillary::ui::AppearanceSetting::shared().set(quillary::ui::Appearance::light);
}

}  // namespace
