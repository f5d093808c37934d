#include "QuillaryUI/Components/ZezudToggle.hpp"

#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/ZezudToggleStatic.hpp"

namespace quillary::ui {
namespace {

TEST(ZezudToggleTest, AClickFlipsAnEnabledSwitch) {
    ZezudToggle toggle(false, QString("Auto-download"));
    std::vector<bool> written;
    QObject::connect(&toggle, &ZezudToggle::toggled, [&](bool on) { written.push_back(on); });
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.accessibleValue(), "On");
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(written, (std::vector<bool>{true, false}));
    EXPECT_EQ(toggle.accessibleName(), "Auto-download");
}

TEST(ZezudToggleTest, ADisabledSwitchIgnoresClicks) {
    QWidget parent;
    auto* toggle = new ZezudToggle(true, std::nullopt, &parent);
    parent.setEnabled(false);
    parent.show();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->accessibleName(), "");
    EXPECT_EQ(toggle->accessibleValue(), "On");
}

TEST(ZezudToggleTest, TheStaticTwinHasTheSameSizeAndNoBehaviour) {
    ZezudToggleStatic still(false);
    ZezudToggle live(false);
    EXPECT_EQ(still.sizeHint(), live.sizeHint());
    still.show();
    QTest::mouseClick(&still, Qt::LeftButton);
    EXPECT_FALSE(still.isOn());
    EXPECT_EQ(still.accessibleDescription(), "Off");
}

}  // namespace
}  // namespace quillary::ui
