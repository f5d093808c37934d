#include "QuillaryUI/Screens/Queue/IndeterminateBar.hpp"

#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

// Heading for the leading end first, so the segment starts at the right.
IndeterminateBar::IndeterminateBar(QWidget* parent)
    : IndeterminateIndicator(1, 0, sweepMilliseconds, AtEnd::turnBack, QEasingCurve::InOutQuad, parent) {
    setAccessibleName({});
}

void IndeterminateBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    painter.fillPath(Shapes::capsule(track), QColor(Zezud::pillIdleBG()));
    painter.fillPath(Shapes::capsule(QRectF(segmentOffset(), 0, segmentWidth(), track.height())),
                     QColor(Zezud::accent()));
}

}  // namespace quillary::ui
