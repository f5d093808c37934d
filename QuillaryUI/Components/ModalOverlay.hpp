#pragma once

#include <functional>

#include <QSizeF>
#include <QWidget>

namespace quillary::ui {

// One sheet shown inside the window, as a layer over its content: dims all
// beneath, centres the sheet with a rounded clip and a large soft shadow,
// and hands the sheet the largest size it may take (80 % of the overlay).
// A click on the dimmed area outside the sheet, or Escape, runs `onDismiss`;
// the presenter then stops showing the overlay.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    // The overlay covers `parent` and follows its size; it takes `content`.
    ModalOverlay(std::function<void()> onDismiss, QWidget* content, QWidget* parent);

    QWidget* content() const { return content_; }
    QSizeF modalMaxSize() const;
    // The largest size for a sheet inside `widget`: the nearest enclosing
    // overlay's, or 100,000 by 100,000 points outside any overlay.
    static QSizeF modalMaxSizeFor(const QWidget* widget);

signals:
    void modalMaxSizeChanged(QSizeF size);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize contentSize() const;
    void placeContent();

    std::function<void()> onDismiss_;
    QWidget* content_;
};

}  // namespace quillary::ui
