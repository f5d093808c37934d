#pragma once

#include <functional>
#include <string>

#include <QColor>
#include <QWidget>

namespace quillary::ui {

// One way in within an Add zone: a tinted tile, a title, a wrapping
// explanation and a "Choose…" button that runs the lane's action. Only the
// button acts; the card lightens while the pointer is over it.
class AddLane : public QWidget {
    Q_OBJECT
public:
    AddLane(std::string icon, QColor tint, const QString& title, const QString& subtitle, bool isPrimary,
            std::function<void()> action, QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool hovered_ = false;
};

}  // namespace quillary::ui
