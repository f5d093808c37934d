#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "QuillaryUI/Navigation/ScreenTopBar.hpp"
#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace quillary::ui {

// The right-hand part of the window: only the screen of the selected tab,
// on the window background. A new tab, or a new reset counter for the same
// tab, throws the shown screen away with all its view state and builds the
// screen afresh; anything else keeps it. It follows the top bar that the
// shown screen publishes (through its ScreenTopBarPublisher objects).
class DetailArea : public QWidget {
    Q_OBJECT
public:
    // Builds the screen of a tab; none selected means the Library.
    using ScreenFactory = std::function<QWidget*(SidebarItem)>;

    explicit DetailArea(ScreenFactory makeScreen = placeholderScreens(), QWidget* parent = nullptr);

    void show(std::optional<SidebarItem> selectedItem, int resetNonce);
    QWidget* screen() const { return screen_; }
    // What the shown screen publishes now; the empty bar when nothing.
    ScreenTopBar screenTopBar() const;

    // Every tab's place holder: no screen of this build exists yet.
    static ScreenFactory placeholderScreens();

signals:
    // A new screen is shown, or the shown one published anew.
    void screenTopBarChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ScreenFactory makeScreen_;
    QWidget* screen_ = nullptr;
    std::optional<SidebarItem> shownItem_;
    int shownNonce_ = 0;
};

}  // namespace quillary::ui
