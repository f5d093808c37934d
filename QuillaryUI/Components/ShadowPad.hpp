#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

namespace quillary::ui {

// Empty space around one rounded card, with the card's soft shadow drawn
// into it: a widget cannot paint beyond its own edges, so the space that a
// floating card leaves around itself carries its shadow.
class ShadowPad : public QWidget {
    Q_OBJECT
public:
    struct Shadow {
        QColor color;
        double radius = 0;
        QPointF offset;
    };

    ShadowPad(QWidget* card, int margin, double cornerRadius, Shadow shadow, QWidget* parent = nullptr);

    QWidget* card() const { return card_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* card_;
    double cornerRadius_;
    Shadow shadow_;
};

}  // namespace quillary::ui
