#include "QuillaryUI/Background/MenuBarController.hpp"

#include <QLocale>
#include <QDateTime>
#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

AutomationStatus ran(std::optional<std::string> last, std::optional<std::string> next, std::int64_t done) {
    AutomationStatus status;
    status.lastRunAt = std::move(last);
    status.nextRunAt = std::move(next);
    status.done = done;
    return status;
}

std::vector<std::string> itemTexts(const QMenu& menu) {
    std::vector<std::string> texts;
    for (QAction* action : menu.actions()) texts.push_back(action->isSeparator() ? "—" : action->text().toStdString());
    return texts;
}

TEST(MenuBarControllerTest, MenuItemsAndHandlers) {
    MenuBarController controller;
    std::vector<std::string> called;
    controller.onOpenWindow = [&] { called.push_back("open"); };
    controller.onPauseResume = [&] { called.push_back("pauseResume"); };
    controller.onStart = [&] { called.push_back("start"); };
    controller.onStop = [&] { called.push_back("stop"); };
    controller.onQuit = [&] { called.push_back("quit"); };
    controller.refresh(AutomationStatus{});  // before install: nothing
    EXPECT_EQ(controller.menu(), nullptr);
    controller.install();  // the offscreen desktop has no tray: no icon shows, the menu is still there
    ASSERT_NE(controller.item(), nullptr);
    EXPECT_EQ(controller.item()->toolTip(), "Quillary");
    ASSERT_NE(controller.menu(), nullptr);
    EXPECT_EQ(itemTexts(*controller.menu()),
              (std::vector<std::string>{"No runs yet", "—", "Open Quillary", "Pause / Resume queue", "Start queue",
                                        "Stop queue", "—", "Quit Quillary"}));
    const auto actions = controller.menu()->actions();
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_EQ(actions[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (int index : {2, 3, 4, 5, 7}) actions[index]->trigger();
    EXPECT_EQ(called, (std::vector<std::string>{"open", "pauseResume", "start", "stop", "quit"}));
    controller.remove();
    EXPECT_EQ(controller.item(), nullptr);
    controller.refresh(ran("2025-01-31T09:00:00Z", std::nullopt, 4));
    EXPECT_EQ(controller.menu(), nullptr);
}

TEST(MenuBarControllerTest, StatusLine) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Shown in the machine's own zone.
    auto local = [](const char* iso) {
        return QLocale().toString(QDateTime::fromString(iso, Qt::ISODate).toLocalTime().time(), QLocale::ShortFormat);
    };
    const QString nine = local("2025-01-31T09:00:00Z");
    const QString two = local("2025-02-01T02:00:00Z");
    EXPECT_TRUE(QLocale().toString(QTime(9, 0), QLocale::ShortFormat).endsWith("AM"));
    struct Case {
        AutomationStatus status;
        QString line;
    };
    const Case cases[] = {
        {AutomationStatus{}, "No runs yet"},
        {ran("", std::nullopt, 0), "No runs yet"},
        {ran("2025-01-31T09:00:00Z", "2025-02-01T02:00:00Z", 4),
         "Last run " + nine + " · 4 done · Next " + two},
        {ran("2025-01-31T09:00:00Z", std::nullopt, 0), "Last run " + nine + " · 0 done"},
        {ran("2025-01-31", std::nullopt, 1), "Last run 2025-01-31 · 1 done"},
    };
    for (const Case& test : cases) EXPECT_EQ(MenuBarController::statusLine(test.status).toStdString(), test.line.toStdString());
}

}  // namespace
}  // namespace quillary::ui
