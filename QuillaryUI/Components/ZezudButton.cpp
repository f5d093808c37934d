#include "QuillaryUI/Components/ZezudButton.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {
constexpr double frameHeight = 28;
constexpr double iconFontSize = 12;
constexpr double captionFontSize = 12.5;
constexpr double spacing = 5;
}  // namespace

ZezudButton::ZezudButton(const QString& label, std::optional<std::string> icon, std::function<void()> action,
                         ZezudButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), label_(label), icon_(std::move(icon)), style_(style) {
    setText(label_);
    setAccessibleName(label_);
    setFocusPolicy(Qt::NoFocus);
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QMargins ZezudButton::shadowMargins() const {
    const int blur = int(std::ceil(style_.shadowBlur));
    return {blur, blur, blur, blur + 1};
}

double ZezudButton::contentWidth() const {
    double width = QFontMetricsF(ZezudFont::system(captionFontSize, style_.captionWeight)).horizontalAdvance(label_);
    if (icon_) width += SymbolImage::sideForFontSize(iconFontSize) + spacing;
    return width;
}

QSize ZezudButton::sizeHint() const {
    const QMargins m = shadowMargins();
    return {int(std::ceil(contentWidth() + 2 * style_.horizontalPadding)) + m.left() + m.right(),
            int(frameHeight) + m.top() + m.bottom()};
}

QRectF ZezudButton::frameRect() const {
    const QMargins m = shadowMargins();
    return QRectF(m.left(), m.top(), width() - m.left() - m.right(), frameHeight);
}

void ZezudButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(Zezud::disabledOpacity);
    const QRectF frame = frameRect();
    const QPainterPath shape = Shapes::roundedRect(frame, Zezud::Radius::button);
    Shapes::dropShadow(painter, shape, QColor::fromRgbF(0, 0, 0, float(style_.shadowOpacity)), style_.shadowBlur,
                       {0, 1});
    if (style_.primary) {
        painter.fillPath(shape, Zezud::primaryGradient(frame));
    } else {
        painter.fillPath(shape, QColor(Zezud::glass()));
        Shapes::stroke(painter, shape, Zezud::hair(), 0.5);
    }
    const QColor foreground = style_.primary ? QColor(Qt::white) : QColor(Zezud::ink());
    double x = frame.center().x() - contentWidth() / 2;
    if (icon_) {
        const double side = SymbolImage::sideForFontSize(iconFontSize);
        painter.drawImage(QPointF(x, frame.center().y() - side / 2),
                          SymbolImage::render(*icon_, side, foreground, painter.device()->devicePixelRatioF()));
        x += side + spacing;
    }
    painter.setFont(ZezudFont::system(captionFontSize, style_.captionWeight));
    painter.setPen(foreground);
    painter.drawText(QRectF(x, frame.top(), frame.right() - x, frame.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label_);
}

}  // namespace quillary::ui
