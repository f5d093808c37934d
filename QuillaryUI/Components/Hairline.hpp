#pragma once

#include <QColor>
#include <QWidget>

namespace quillary::ui {

// A line between rows or between two parts of a screen: `thickness` points
// of `color` along the top of a widget one point high, `inset` points in
// from both ends.
class Hairline : public QWidget {
    Q_OBJECT
public:
    Hairline(QColor color, double thickness, int inset, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
    double thickness_;
    int inset_;
};

}  // namespace quillary::ui
