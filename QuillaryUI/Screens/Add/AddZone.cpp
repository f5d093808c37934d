#include "QuillaryUI/Screens/Add/AddZone.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr int padding = 12;
constexpr int spacing = 8;
constexpr double radius = 13;
constexpr double tileSide = 22;
constexpr double tileRadius = 6;
constexpr double glyphFontSize = 11;

}  // namespace

AddZone::AddZone(std::string icon, QColor tint, const QString& title, const QString& subtitle, bool highlighted,
                 QWidget* parent)
    : QWidget(parent), highlighted_(highlighted), content_(new QVBoxLayout()) {
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    auto* header = new QHBoxLayout();
    header->setSpacing(spacing);
    header->addWidget(new SymbolTile(std::move(icon), tint, tileSide, tileRadius, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(new TokenLabel(title, ZezudFont::system(12.5, QFont::Bold), Zezud::ink(), this));
    texts->addWidget(new TokenLabel(subtitle, ZezudFont::system(11), Zezud::ink3(), this));
    header->addLayout(texts);
    header->addStretch(1);
    column->addLayout(header);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(spacing);
    column->addLayout(content_);
}

void AddZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), radius);
    painter.fillPath(card, highlighted_ ? Zezud::accent().withOpacity(0.07) : QColor(Zezud::glass()));
    Shapes::stroke(painter, card, highlighted_ ? Zezud::accent().withOpacity(0.26) : QColor(Zezud::hair()), 0.5);
}

SymbolTile::SymbolTile(std::string icon, QColor tint, double side, double radius, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), tint_(tint), radius_(radius) {
    setFixedSize(int(side), int(side));
}

void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(QRectF(rect()), radius_), tint_);
    const double glyph = SymbolImage::sideForFontSize(glyphFontSize);
    painter.drawImage(QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph),
                      SymbolImage::render(icon_, glyph, Qt::white, devicePixelRatioF()));
}

}  // namespace quillary::ui
