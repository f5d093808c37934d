#pragma once

#include <functional>

#include <QAbstractButton>

namespace quillary::ui {

// The "Back" link in a sheet's header, tinted while the pointer is over it.
class SheetBackButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SheetBackButton(std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool isHovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool hovered_ = false;
};

}  // namespace quillary::ui
