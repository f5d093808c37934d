#include "QuillaryUI/Components/HelpBubble.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {
constexpr double maxTextWidth = 260;
constexpr double paddingX = 9;
constexpr double paddingY = 6;
// Room for the shadow: radius 14, 5 points down.
constexpr double shadowRoom = 18;
QFont bubbleFont() { return ZezudFont::system(11.5); }
}  // namespace

HelpBubble::HelpBubble(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
}

QRectF HelpBubble::textRect() const {
    return QFontMetricsF(bubbleFont()).boundingRect(QRectF(0, 0, maxTextWidth, 10'000), Qt::TextWordWrap | Qt::AlignLeft, text_);
}

QSize HelpBubble::sizeHint() const {
    const QRectF text = textRect();
    return {int(std::ceil(text.width() + 2 * paddingX + 2 * shadowRoom)),
            int(std::ceil(text.height() + 2 * paddingY + 2 * shadowRoom))};
}

QRectF HelpBubble::boxRect() const { return QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom); }

void HelpBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    const QPainterPath shape = Shapes::roundedRect(box, 7);
    Shapes::dropShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.35f), 14, {0, 5});
    painter.fillPath(shape, QColor(Zezud::tooltipBG()));
    Shapes::stroke(painter, shape, Zezud::tooltipBorder(), 1);
    painter.setFont(bubbleFont());
    painter.setPen(QColor(Zezud::ink()));
    painter.drawText(box.adjusted(paddingX, paddingY, -paddingX, -paddingY), Qt::TextWordWrap | Qt::AlignLeft, text_);
}

}  // namespace quillary::ui
