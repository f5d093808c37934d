#include "QuillaryUI/Components/ShadowPad.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Theme/Shapes.hpp"

namespace quillary::ui {

ShadowPad::ShadowPad(QWidget* card, int margin, double cornerRadius, Shadow shadow, QWidget* parent)
    : QWidget(parent), card_(card), cornerRadius_(cornerRadius), shadow_(std::move(shadow)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->addWidget(card_);
}

void ShadowPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Shapes::dropShadow(painter, Shapes::roundedRect(QRectF(card_->geometry()), cornerRadius_), shadow_.color,
                       shadow_.radius, shadow_.offset);
}

}  // namespace quillary::ui
