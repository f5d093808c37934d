// The window's layers over a host widget: the cards in their order, the
// two banner columns, what each backdrop and close button clears, and the
// title-bar buttons while a card is up.
#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Components/LowDiskWarningController.hpp"
#include "QuillaryUI/Components/LowDiskWarningHUD.hpp"
#include "QuillaryUI/Components/ModalOverlay.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/UndoToastController.hpp"
#include "QuillaryUI/Components/UndoToastView.hpp"
#include "QuillaryUI/Navigation/BannerColumn.hpp"
#include "QuillaryUI/Navigation/ErrorBanner.hpp"
#include "QuillaryUI/Navigation/MissingToolsBanner.hpp"
#include "QuillaryUI/Navigation/ShellFlows.hpp"
#include "QuillaryUI/Navigation/ShellOverlayStack.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

using Overlay = ShellState::Overlay;
constexpr std::int64_t GB = 1'000'000'000;

struct Harness {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    ShellState state{defaults, [] { return std::string("now"); }};
    AppNotificationCenter center;
    ShellFlows flows{state, center, {}};
    // Defaults: the floating bar under 5 GB free, the card under 2 GB.
    std::int64_t freeBytes = 100 * GB;
    LowDiskWarningController lowDisk{Settings{}, [this] { return std::optional(freeBytes); }};
    UndoToastController undoToast{6};
    QWidget host;
    int changes = 0;
    ShellOverlayStack stack{state, flows, lowDisk, undoToast, &host, [this] {
                                ++changes;
                                stack.sync();
                            }};

    Harness() { host.resize(1200, 800); }

    void diskFree(std::int64_t bytes) {
        freeBytes = bytes;
        bool done = false;
        lowDisk.evaluate([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    }
    // A click on a card's dimmed area, away from the card in the middle.
    void clickBackdrop(Overlay overlay) {
        QWidget* card = stack.card(overlay);
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, 4));
    }
    template <typename Widget>
    static Widget* as(QWidget* widget) {
        return qobject_cast<Widget*>(widget);
    }
};

ErrorBannerContent banner(const std::string& title) { return ErrorBannerContent{title, "detail", std::nullopt, std::nullopt}; }

TEST(ShellOverlayStackTest, CardsStackByTheirLayerAndTheWarningsModalCoversTheWizard) {
    Harness h;
    h.diskFree(1 * GB);
    h.state.showAbout = true;
    h.state.showRepairTool = true;
    h.state.showInstagramSetupWizard = true;
    h.state.showTourFork = true;
    h.state.showWizard = true;
    h.state.errorBanner = banner("Refreshed");
    h.stack.sync();
    // The warning's card gives way to the first-run wizard.
    EXPECT_EQ(h.stack.card(Overlay::lowDiskModal), nullptr);
    h.state.showWizard = false;
    h.stack.sync();
    const std::vector<QWidget*> expected{h.stack.card(Overlay::about), h.stack.card(Overlay::repairTool),
                                         h.stack.card(Overlay::instagramSetup), h.stack.card(Overlay::tourFork),
                                         h.stack.bottomBanners().widgets().at(0),
                                         h.stack.card(Overlay::lowDiskModal)};
    EXPECT_EQ(h.stack.widgets(), expected);
    const QObjectList children = h.host.children();
    for (std::size_t i = 1; i < expected.size(); ++i) {
        EXPECT_LT(children.indexOf(expected[i - 1]), children.indexOf(expected[i])) << i;
    }
    // What's New needs versions to show.
    h.state.showWhatsNewSheet = true;
    h.stack.sync();
    EXPECT_EQ(h.stack.card(Overlay::whatsNew), nullptr);
    EXPECT_EQ(h.stack.card(Overlay::tourFork), nullptr);
}

TEST(ShellOverlayStackTest, EachBackdropClearsItsOwnCard) {
    Harness h;
    h.state.showRepairTool = true;
    h.state.repairContext = RepairContext{};
    h.state.showInstagramSetupWizard = true;
    h.state.pendingReconnectSlug = "lost-show";
    h.state.showWhatsNewSheet = true;
    h.state.whatsNewVersions = {"2.0"};
    h.state.whatsNewCurrentVersion = "2.0";
    h.stack.sync();
    h.clickBackdrop(Overlay::repairTool);
    EXPECT_FALSE(h.state.showRepairTool);
    EXPECT_TRUE(h.state.repairContext);
    EXPECT_TRUE(h.state.showInstagramSetupWizard);
    h.clickBackdrop(Overlay::instagramSetup);
    EXPECT_FALSE(h.state.showInstagramSetupWizard);
    EXPECT_EQ(h.state.pendingReconnectSlug, "lost-show");
    h.clickBackdrop(Overlay::whatsNew);
    EXPECT_FALSE(h.state.showWhatsNewSheet);
    EXPECT_EQ(h.defaults.stringValue("whatsNew.lastSeenVersion"), "2.0");

    h.diskFree(1 * GB);
    h.stack.sync();
    h.clickBackdrop(Overlay::lowDiskModal);
    EXPECT_TRUE(h.lowDisk.dismissed());
    EXPECT_EQ(h.stack.card(Overlay::lowDiskModal), nullptr);
}

TEST(ShellOverlayStackTest, BannersTakeTheirColumnsInOrderAndKeepTheirViews) {
    Harness h;
    h.diskFree(4 * GB);
    h.state.stateStoreUnavailableBanner = banner("Queue disabled");
    h.state.missingRequiredTools = {ManagedTool::ytDlp, ManagedTool::ffmpeg};
    h.state.showMissingToolsBanner = true;
    h.state.errorBanner = banner("Couldn't refresh");
    h.undoToast.show("Show deleted", [] {});
    h.stack.sync();

    const std::vector<QWidget*> top = h.stack.topBanners().widgets();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_TRUE(Harness::as<ErrorBanner>(top[0]));
    EXPECT_TRUE(Harness::as<MissingToolsBanner>(top[1]));
    EXPECT_EQ(top[0]->geometry().top(), 8);
    EXPECT_EQ(top[1]->geometry().top(), top[0]->geometry().bottom() + 1 + BannerColumn::spacing);
    EXPECT_EQ(top[0]->width(), ShellOverlayStack::topBannerWidth);
    EXPECT_EQ(top[0]->geometry().center().x(), h.host.rect().center().x());

    const std::vector<QWidget*> bottom = h.stack.bottomBanners().widgets();
    ASSERT_EQ(bottom.size(), 3u);
    EXPECT_TRUE(Harness::as<LowDiskWarningHUD>(bottom[0]));
    EXPECT_TRUE(Harness::as<UndoToastView>(bottom[1]));
    EXPECT_TRUE(Harness::as<ErrorBanner>(bottom[2]));
    EXPECT_EQ(bottom[2]->geometry().bottom() + 1, h.host.height() - 16);
    EXPECT_EQ(bottom[2]->width(), ShellOverlayStack::bottomBannerWidth);
    EXPECT_LT(bottom[0]->geometry().bottom(), bottom[1]->geometry().top());

    // For looking at: both columns once their items have slid in.
    h.host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::vector<QWidget*> shown = h.stack.widgets();
        return std::none_of(shown.begin(), shown.end(), [](QWidget* item) { return item->graphicsEffect(); });
    }));
    std::filesystem::create_directories(QUILLARY_UI_SNAPSHOT_DIR);
    h.host.grab().save(QString::fromStdString((std::filesystem::path(QUILLARY_UI_SNAPSHOT_DIR) / "shell-banners.png").string()));

    // The same toast keeps its view (its countdown); a newer one gets its own.
    h.stack.sync();
    EXPECT_EQ(h.stack.bottomBanners().widgets()[1], bottom[1]);
    h.undoToast.show("Episode removed", [] {});
    EXPECT_NE(h.stack.bottomBanners().widgets()[1], bottom[1]);
}

TEST(ShellOverlayStackTest, ClosingABannerClearsOnlyItsOwnState) {
    Harness h;
    h.state.stateStoreUnavailableBanner = banner("Queue disabled");
    h.state.missingRequiredTools = {ManagedTool::ffprobe};
    h.state.showMissingToolsBanner = true;
    h.state.errorBanner = banner("Couldn't refresh");
    h.stack.sync();
    Harness::as<ErrorBanner>(h.stack.topBanners().widgets()[0])->closeButton()->click();
    EXPECT_FALSE(h.state.stateStoreUnavailableBanner);
    EXPECT_TRUE(h.state.errorBanner);
    ASSERT_EQ(h.stack.topBanners().widgets().size(), 1u);
    for (QAbstractButton* button : h.stack.topBanners().widgets()[0]->findChildren<QAbstractButton*>()) button->click();
    EXPECT_FALSE(h.state.showMissingToolsBanner);
    EXPECT_EQ(h.state.missingRequiredTools, std::vector{ManagedTool::ffprobe});
    EXPECT_TRUE(h.stack.topBanners().isEmpty());
}

// The card's settings link ends the warning first; the floating bar's
// leaves it up.
TEST(ShellOverlayStackTest, OnlyTheModalsSettingsLinkDismissesTheWarning) {
    auto settingsLink = [](QWidget* layer) -> QAbstractButton* {
        for (auto* button : layer->findChildren<SecondaryButton*>()) {
            if (button->text() == "Settings…") return button;
        }
        return nullptr;
    };
    Harness h;
    h.diskFree(4 * GB);
    h.stack.sync();
    QAbstractButton* hudLink = settingsLink(h.stack.bottomBanners().widgets().at(0));
    ASSERT_NE(hudLink, nullptr);
    hudLink->click();
    EXPECT_FALSE(h.lowDisk.dismissed());
    h.diskFree(1 * GB);
    h.stack.sync();
    QAbstractButton* cardLink = settingsLink(h.stack.card(Overlay::lowDiskModal));
    ASSERT_NE(cardLink, nullptr);
    cardLink->click();
    EXPECT_TRUE(h.lowDisk.dismissed());
}

// The command palette is no card of this stack, yet it hides the buttons
// too; the window comes back where it was and is never closed on the way.
TEST(ShellOverlayStackTest, TitleBarButtonsHideWhileAnyRootCardIsUp) {
    QWidget window;
    window.setGeometry(100, 100, 900, 600);
    window.show();
    int lastClosed = 0;
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &window, [&] { ++lastClosed; });
    const Qt::WindowFlags before = window.windowFlags();
    Harness h;
    h.host.setParent(&window);
    h.state.showCommandPalette = true;
    h.stack.sync();
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(window.isVisible());
    h.state.showCommandPalette = false;
    h.stack.sync();
    EXPECT_EQ(window.windowFlags(), before);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(100, 100, 900, 600));
    EXPECT_EQ(lastClosed, 0);
    h.host.setParent(nullptr);
}

}  // namespace
}  // namespace quillary::ui
