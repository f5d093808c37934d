#pragma once

#include <QWidget>

namespace quillary::ui {

// The hover-help bubble: the text, wrapped at 260 points, on the tooltip
// fill with a border and a soft shadow.
class HelpBubble : public QWidget {
    Q_OBJECT
public:
    HelpBubble(const QString& text, QWidget* parent);
    QSize sizeHint() const override;
    // Where the bubble's box sits inside the widget (the rest is shadow).
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF textRect() const;
    QString text_;
};

}  // namespace quillary::ui
