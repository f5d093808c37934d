#include "QuillaryUI/Components/TextButton.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

namespace quillary::ui {

TextButton::TextButton(const QString& text, const QFont& font, DynamicColor color, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)) {
    setText(text);
    setAccessibleName(text);
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(color_));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace quillary::ui
