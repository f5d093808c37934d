#include "QuillaryUI/Components/ProgressBarView.hpp"

#include <cmath>

#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

ProgressBarView::ProgressBarView(double fraction, QWidget* parent)
    : QWidget(parent), fraction_(std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0)) {
    setMaximumWidth(220);
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0, 1, 0, -1);
    painter.fillPath(Shapes::capsule(track), QColor(Zezud::pillIdleBG()));
    if (fraction_ > 0) {
        painter.fillPath(Shapes::capsule(QRectF(track.left(), track.top(), track.width() * fraction_, track.height())),
                         QColor(Zezud::accent()));
    }
}

}  // namespace quillary::ui
