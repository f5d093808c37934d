#pragma once

#include <optional>

#include <QPoint>
#include <QWidget>

// The small borderless windows of the update flow (the popup and the
// progress panel): see-through around their card, above other windows,
// moved by dragging anywhere on them, and kept when closed so their owner
// decides when they go.
namespace quillary::app::FloatingUpdateWindow {

class Window : public QWidget {
    Q_OBJECT
public:
    // Takes `content` and sizes itself to it.
    explicit Window(QWidget* content);

    QWidget* content() const { return content_; }
    // Brings the window up above the others, without taking the keyboard.
    void orderFront();
    // The same, and gives it the keyboard.
    void makeKeyAndOrderFront();
    void centreOnScreen();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* content_;
    std::optional<QPoint> dragOffset_;
};

}  // namespace quillary::app::FloatingUpdateWindow
