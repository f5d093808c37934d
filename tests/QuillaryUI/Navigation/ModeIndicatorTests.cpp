#include "QuillaryUI/Navigation/ModeIndicator.hpp"

#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Navigation/AppModeController.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary::ui;

namespace {

struct Fixture {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    AppModeController appMode{defaults, [] { return 1'700'000'000.0; }};
    ModeIndicator pill{appMode};

    void hover(bool in) {
        if (in) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(&pill, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&pill, &leave);
        }
    }
};

}  // namespace

TEST(ModeIndicatorTest, ClicksToggleTheModeAndThePillFollows) {
    Fixture f;
    f.pill.show();
    ASSERT_EQ(f.appMode.mode(), AppMode::background);
    EXPECT_EQ(f.pill.text(), "Mode: Background");
    QTest::mouseClick(&f.pill, Qt::LeftButton);
    EXPECT_EQ(f.appMode.mode(), AppMode::power);
    EXPECT_EQ(f.pill.text(), "Mode: Power");
    EXPECT_EQ(f.pill.fillColour(), Zezud::red().withOpacity(0.13));
    EXPECT_EQ(f.pill.accessibleName(), "Mode: Power. Double-tap to switch to Background.");
    QTest::mouseClick(&f.pill, Qt::LeftButton);
    EXPECT_EQ(f.pill.text(), "Mode: Background");
    // A change made elsewhere shows at once.
    f.appMode.toggle();
    EXPECT_EQ(f.pill.text(), "Mode: Power");
}

TEST(ModeIndicatorTest, OnlyTheBackgroundFillAnswersTheHover) {
    Fixture f;
    EXPECT_EQ(f.pill.fillColour(), QColor(Zezud::controlFill()));
    f.hover(true);
    EXPECT_EQ(f.pill.fillColour(), QColor(Zezud::controlFillStrong()));
    f.appMode.toggle();
    const QColor power = f.pill.fillColour();
    f.hover(false);
    EXPECT_EQ(f.pill.fillColour(), power);
}

TEST(ModeIndicatorTest, HelpNamesTheModeAndTheShortcutWhileHintsAreOn) {
    Fixture f;
    EXPECT_EQ(f.pill.toolTip(), "Background mode — transcription runs gently. Click to switch to Power.");
    f.pill.setShortcutHelp("Toggle Background / Power Mode (Ctrl+Alt+M)");
    EXPECT_EQ(f.pill.toolTip(), "Background mode — transcription runs gently. Click to switch to Power.\n"
                                "Toggle Background / Power Mode (Ctrl+Alt+M)");
    f.pill.setShortcutHelp({});
    f.appMode.toggle();
    EXPECT_EQ(f.pill.toolTip(), "Power mode — transcription runs at high priority. Click to switch to Background.");
}
