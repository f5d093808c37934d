#include "QuillaryUI/Components/SymbolButton.hpp"

#include <cmath>

#include <QPainter>

#include "QuillaryUI/Theme/SymbolImage.hpp"

namespace quillary::ui {

SymbolButton::SymbolButton(std::string symbol, double fontSize, DynamicColor color, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), fontSize_(fontSize), color_(std::move(color)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolButton::sizeHint() const {
    const int side = int(std::ceil(SymbolImage::sideForFontSize(fontSize_)));
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double side = SymbolImage::sideForFontSize(fontSize_);
    painter.drawImage(QPointF((width() - side) / 2, (height() - side) / 2),
                      SymbolImage::render(symbol_, side, color_, painter.device()->devicePixelRatioF()));
}

}  // namespace quillary::ui
