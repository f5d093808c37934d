#include "QuillaryUI/Components/SymbolView.hpp"

#include <cmath>

#include <QPainter>

#include "QuillaryUI/Theme/SymbolImage.hpp"

namespace quillary::ui {

SymbolView::SymbolView(std::string symbol, double fontSize, DynamicColor color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), fontSize_(fontSize), color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setScaleAndOpacity(double scale, double opacity) {
    scale_ = scale;
    opacity_ = opacity;
    update();
}

QSize SymbolView::sizeHint() const {
    // Room for the largest pulse.
    const int side = int(std::ceil(SymbolImage::sideForFontSize(fontSize_) * 1.06));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    const double side = SymbolImage::sideForFontSize(fontSize_) * scale_;
    painter.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                      SymbolImage::render(symbol_, side, color_, painter.device()->devicePixelRatioF()));
}

}  // namespace quillary::ui
