#include "QuillaryUI/Components/AppLogoView.hpp"

#include <cmath>

#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

AppLogoView::AppLogoView(double size, Style style, std::optional<double> cornerRadius, const BrandAsset& images,
                         QWidget* parent)
    : QWidget(parent), size_(size), cornerRadius_(cornerRadius.value_or(0.24 * size)) {
    chosen_ = style == Style::mark && images.appLogoMark ? images.appLogoMark : images.appLogo;
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

QSize AppLogoView::sizeHint() const { return {int(std::ceil(size_)), int(std::ceil(size_))}; }

void AppLogoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, size_, size_);
    if (chosen_) {
        const QSizeF fitted = QSizeF(chosen_->size()).scaled(square.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF((size_ - fitted.width()) / 2, (size_ - fitted.height()) / 2), fitted), *chosen_);
        return;
    }
    painter.fillPath(Shapes::roundedRect(square, cornerRadius_), Zezud::primaryGradient(square));
    const double side = 0.4 * size_ * 1.15;
    painter.drawImage(QRectF((size_ - side) / 2, (size_ - side) / 2, side, side),
                      SymbolImage::render("waveform", side, Qt::white, painter.device()->devicePixelRatioF()));
}

}  // namespace quillary::ui
