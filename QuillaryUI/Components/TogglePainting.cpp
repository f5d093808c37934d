#include "QuillaryUI/Components/TogglePainting.hpp"

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui::TogglePainting {
namespace {

QColor mixed(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

}  // namespace

QSize size() { return {int(Zezud::Toggle::width) + 2 * margin, int(Zezud::Toggle::height) + 2 * margin + 1}; }

void paint(QPainter& painter, double position) {
    using namespace Zezud::Toggle;
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor hairline = QColor::fromRgbF(0, 0, 0, 0.04f);
    const QPainterPath track = Shapes::capsule(QRectF(margin, margin, width, height));
    painter.fillPath(track, mixed(Zezud::toggleOff(), Zezud::green(), position));
    Shapes::stroke(painter, track, hairline, 0.5);
    const double inset = (height - knob) / 2;
    const QRectF knobRect(margin + inset + travel * position, margin + inset, knob, knob);
    QPainterPath circle;
    circle.addEllipse(knobRect);
    Shapes::dropShadow(painter, circle, QColor::fromRgbF(0, 0, 0, 0.3f), 1.5, {0, 1});
    painter.fillPath(circle, Qt::white);
    Shapes::stroke(painter, circle, hairline, 0.5);
}

}  // namespace quillary::ui::TogglePainting
