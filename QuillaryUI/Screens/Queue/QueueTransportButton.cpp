#include "QuillaryUI/Screens/Queue/QueueTransportButton.hpp"

#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {
constexpr double iconFontSize = 12;
}  // namespace

QueueTransportButton::QueueTransportButton(const QString& label, std::string icon, bool primary,
                                           std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), primary_(primary) {
    setLabel(label);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void QueueTransportButton::setLabel(const QString& label) {
    setText(label);
    setToolTip(label);
    setAccessibleName(label);
}

QSize QueueTransportButton::sizeHint() const {
    const double side = SymbolImage::sideForFontSize(iconFontSize);
    return {int(side + 2 * 8 + 0.5), int(side + 2 * 6 + 0.5)};
}

void QueueTransportButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : disabledOpacity);
    const QRectF frame = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = Shapes::roundedRect(frame, 9);
    if (primary_) {
        painter.fillPath(shape, Zezud::primaryGradient(frame));
    } else {
        painter.fillPath(shape, QColor(Zezud::controlFill()));
        Shapes::stroke(painter, shape, Zezud::hair(), 0.5);
    }
    const double side = SymbolImage::sideForFontSize(iconFontSize);
    const QColor ink = primary_ ? QColor(Qt::white) : QColor(Zezud::ink());
    painter.drawImage(QPointF(frame.center().x() - side / 2, frame.center().y() - side / 2),
                      SymbolImage::render(icon_, side, ink, painter.device()->devicePixelRatioF()));
}

}  // namespace quillary::ui
