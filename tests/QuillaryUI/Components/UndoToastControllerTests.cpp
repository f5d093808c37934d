#include "QuillaryUI/Components/UndoToastController.hpp"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/QuillaryUI/UITestSupport.hpp"

namespace quillary::ui {
namespace {

// A window long enough that nothing expires unless the test waits for it.
constexpr double longWindow = 3600;
constexpr double shortWindow = 0.01;

class UndoToastControllerTest : public ::testing::Test {
protected:
    UndoToastControllerTest() { LogStore::shared().clear(); }
    static void runMainQueue() { QCoreApplication::processEvents(); }
    std::vector<std::string> events;
    UndoToastController::Action record(std::string what) {
        return [this, what] { events.push_back(what); };
    }
};

TEST_F(UndoToastControllerTest, ANewToastSettlesTheOldOneByItsExpireActionFirst) {
    UndoToastController controller(longWindow);
    controller.show("Deleted A", record("undo A"), record("expire A"));
    ASSERT_TRUE(controller.current());
    EXPECT_EQ(controller.current()->id, 1);
    controller.show("Deleted B", record("undo B"), record("expire B"));
    EXPECT_EQ(controller.current()->id, 2);
    EXPECT_EQ(controller.current()->message, "Deleted B");
    runMainQueue();
    EXPECT_EQ(events, (std::vector<std::string>{"expire A"}));
    EXPECT_EQ(testing::loggedLines("UndoToast"),
              (std::vector<std::string>{"UndoToast: shown id=1", "UndoToast: finalized early (superseded) id=1",
                                        "UndoToast: shown id=2"}));
}

TEST_F(UndoToastControllerTest, UndoHidesTheToastAndRunsOnlyItsUndoActionLater) {
    UndoToastController controller(longWindow);
    controller.show("Deleted A", record("undo A"), record("expire A"));
    controller.undo();
    EXPECT_FALSE(controller.current());
    EXPECT_TRUE(events.empty());  // started, not awaited
    runMainQueue();
    EXPECT_EQ(events, (std::vector<std::string>{"undo A"}));
    controller.undo();  // nothing showing
    runMainQueue();
    EXPECT_EQ(events, (std::vector<std::string>{"undo A"}));
    EXPECT_EQ(testing::loggedLines("UndoToast"),
              (std::vector<std::string>{"UndoToast: shown id=1", "UndoToast: undo taken id=1",
                                        "UndoToast: undo taken id=-"}));
}

TEST_F(UndoToastControllerTest, TheWindowPassingRunsTheExpireActionAndClearsTheUndo) {
    UndoToastController controller(shortWindow);
    controller.show("Deleted A", record("undo A"), record("expire A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.current(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"expire A"}));
    controller.undo();
    runMainQueue();
    EXPECT_EQ(events, (std::vector<std::string>{"expire A"}));
    EXPECT_EQ(testing::loggedLines("UndoToast"),
              (std::vector<std::string>{"UndoToast: shown id=1", "UndoToast: expired id=1",
                                        "UndoToast: undo taken id=-"}));
}

TEST_F(UndoToastControllerTest, WithoutAnExpireActionTheWindowOnlyClears) {
    UndoToastController controller(shortWindow);
    controller.show("Removed", record("undo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.current(); }));
    EXPECT_TRUE(events.empty());
}

// An expire action that shows the next toast is not cut short by it: the
// newer toast cancels only a timer that has not fired yet.
TEST_F(UndoToastControllerTest, AnExpireActionThatHasStartedAlwaysFinishes) {
    UndoToastController controller(shortWindow);
    controller.show("Deleted A", record("undo A"), [&] {
        events.push_back("expire A begins");
        controller.show("Deleted B", record("undo B"), record("expire B"));
        events.push_back("expire A ends");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 3; }));
    EXPECT_EQ(events, (std::vector<std::string>{"expire A begins", "expire A ends", "expire B"}));
}

TEST_F(UndoToastControllerTest, ReleasingTheControllerRunsNeitherAction) {
    {
        UndoToastController controller(shortWindow);
        controller.show("Deleted A", record("undo A"), record("expire A"));
    }
    QTest::qWait(50);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace quillary::ui
