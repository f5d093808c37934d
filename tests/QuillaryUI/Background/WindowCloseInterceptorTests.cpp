#include "QuillaryUI/Background/WindowCloseInterceptor.hpp"

#include <QCloseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/WindowAccessor.hpp"

namespace quillary::ui {
namespace {

// A window that remembers whether its own close handling was asked.
class RecordingWindow : public QWidget {
public:
    int ownCloses = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++ownCloses;
        QWidget::closeEvent(event);
    }
};

TEST(WindowCloseInterceptorTest, InTheBackgroundCloseHidesTheWindowAndKeepsItAlive) {
    bool runInBackground = true;
    int hidden = 0;
    RecordingWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    WindowCloseInterceptor interceptor([&] { return runInBackground; }, [&] { ++hidden; });
    interceptor.install(&window);
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(window.ownCloses, 0);
    window.show();  // brought back
    EXPECT_TRUE(window.isVisible());

    runInBackground = false;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.ownCloses, 1);
    EXPECT_EQ(hidden, 1);
}

TEST(WindowCloseInterceptorTest, OtherEventsReachTheWindowUnchanged) {
    RecordingWindow window;
    WindowCloseInterceptor interceptor([] { return true; }, [] {});
    interceptor.install(&window);
    window.show();
    window.resize(321, 123);
    QApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(321, 123));
}

TEST(WindowAccessorTest, ReportsTheHostingWindowOnceItIsPlaced) {
    QWidget window;
    std::vector<QWidget*> resolved;
    new WindowAccessor([&](QWidget* found) { resolved.push_back(found); }, &window);
    window.show();
    EXPECT_TRUE(resolved.empty());  // on the next turn of the main queue
    QApplication::processEvents();
    EXPECT_EQ(resolved, (std::vector<QWidget*>{&window}));
    window.hide();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(resolved.size(), 1u);
}

}  // namespace
}  // namespace quillary::ui
