#include "QuillaryUI/Navigation/PlaceholderScreen.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/ScreenTopBarPublisher.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double inset = 24;
constexpr double spacing = 8;

QFont titleFont() { return ZezudFont::system(24, QFont::DemiBold); }
QFont messageFont() { return ZezudFont::system(14); }
double symbolSide() { return SymbolImage::sideForFontSize(40); }

}  // namespace

PlaceholderScreen::PlaceholderScreen(SidebarItem item, QWidget* parent) : QWidget(parent), item_(item) {
    setAccessibleName(L(labelKey(item)));
    new ScreenTopBarPublisher([item] { return ScreenTopBar{L(labelKey(item)), nullptr, 0}; }, this);
}

QString PlaceholderScreen::message() { return L("Built in a later work package"); }

QRectF PlaceholderScreen::cardRect() const {
    const QFontMetricsF title(titleFont());
    const QFontMetricsF text(messageFont());
    const double width = std::max({symbolSide(), title.horizontalAdvance(L(labelKey(item_))),
                                   text.horizontalAdvance(message())}) + 2 * inset;
    const double height = symbolSide() + 4 + spacing + title.height() + spacing + text.height() + 2 * inset;
    return QRectF((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void PlaceholderScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const QPainterPath shape = Shapes::roundedRect(card, Zezud::Radius::card);
    Shapes::dropShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.07f), 18, {0, 6});
    painter.fillPath(shape, QColor(Zezud::glass()));
    double y = card.top() + inset;
    const double side = symbolSide();
    painter.drawImage(QRectF(card.center().x() - side / 2, y, side, side),
                      SymbolImage::render(symbolName(item_), side, Zezud::ink3(), devicePixelRatioF()));
    y += side + 4 + spacing;
    const QFontMetricsF title(titleFont());
    painter.setFont(titleFont());
    painter.setPen(QColor(Zezud::ink()));
    painter.drawText(QRectF(card.left(), y, card.width(), title.height()), Qt::AlignCenter, L(labelKey(item_)));
    y += title.height() + spacing;
    painter.setFont(messageFont());
    painter.setPen(QColor(Zezud::ink2()));
    painter.drawText(QRectF(card.left(), y, card.width(), QFontMetricsF(messageFont()).height()), Qt::AlignCenter,
                     message());
}

}  // namespace quillary::ui
