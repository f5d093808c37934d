#include "QuillaryUI/Components/Stepper.hpp"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

Stepper::Stepper(std::int64_t value, std::int64_t lower, std::int64_t upper, std::int64_t step, QWidget* parent)
    : QWidget(parent), value_(value), lower_(lower), upper_(upper), step_(step) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Stepper::setValue(std::int64_t value) {
    value_ = value;
    emit valueChanged(value_);
}

void Stepper::stepUp() { setValue(std::clamp(value_ + step_, lower_, upper_)); }
void Stepper::stepDown() { setValue(std::clamp(value_ - step_, lower_, upper_)); }

void Stepper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath body = Shapes::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
    painter.fillPath(body, QColor(Zezud::controlFillStrong()));
    Shapes::stroke(painter, body, Zezud::hair(), 0.5);
    painter.fillRect(QRectF(2, height() / 2.0 - 0.25, width() - 4, 0.5), QColor(Zezud::hairSoft()));
    painter.setPen(QPen(QColor(Zezud::ink2()), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double cx = width() / 2.0;
    const double quarter = height() / 4.0;
    painter.drawPolyline(QPolygonF({QPointF(cx - 2.5, quarter + 1.2), QPointF(cx, quarter - 1.3), QPointF(cx + 2.5, quarter + 1.2)}));
    painter.drawPolyline(QPolygonF({QPointF(cx - 2.5, 3 * quarter - 1.2), QPointF(cx, 3 * quarter + 1.3),
                                    QPointF(cx + 2.5, 3 * quarter - 1.2)}));
}

void Stepper::mouseReleaseEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) return;
    if (event->position().y() < height() / 2.0) {
        stepUp();
    } else {
        stepDown();
    }
}

}  // namespace quillary::ui
