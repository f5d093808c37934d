#include "QuillaryUI/Navigation/SidebarSystemButton.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double iconFontSize = 13;
constexpr double spacing = 7;
constexpr double labelSize = 12.5;

QFont labelFont(bool selected) { return ZezudFont::system(labelSize, selected ? QFont::DemiBold : QFont::Medium); }

}  // namespace

SidebarSystemButton::SidebarSystemButton(SidebarItem item, QWidget* parent)
    : SidebarRowButton(item, item == SidebarItem::settings ? "sidebar.settings" : "sidebar.help", parent) {}

void SidebarSystemButton::setState(bool isSelected, bool showShortcutHints) {
    setToolTip(shortcutHint(item(), showShortcutHints));
    setSelected(isSelected);
}

QString SidebarSystemButton::shortcutHint(SidebarItem item, bool showShortcutHints) {
    if (!showShortcutHints) return {};
    // The menu binds Help to the desktop's help key, F1.
    return item == SidebarItem::settings ? L("Settings (Ctrl+,)") : L("Help (F1)");
}

double SidebarSystemButton::naturalWidth(SidebarItem item) {
    return SymbolImage::sideForFontSize(iconFontSize) + spacing +
           QFontMetricsF(labelFont(true)).horizontalAdvance(L(labelKey(item)));
}

void SidebarSystemButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the outline, so the whole line falls inside the button.
    const QRectF bounds = QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375);
    paintFill(painter, bounds);
    if (isSelected()) {
        painter.setPen(QPen(Zezud::accent().withOpacity(0.35), 0.75));
        painter.drawPath(Shapes::roundedRect(bounds, 8));
    }
    const QColor ink = isSelected() ? QColor(Zezud::accent()) : QColor(Zezud::ink2());
    QFont font = labelFont(isSelected());
    const double available = width() - SymbolImage::sideForFontSize(iconFontSize) - spacing - 8;
    const double natural = QFontMetricsF(font).horizontalAdvance(text());
    // The label may shrink to three quarters of its size before it is cut.
    if (natural > available && available > 0) font.setPointSizeF(font.pointSizeF() * std::max(0.75, available / natural));
    const double side = SymbolImage::sideForFontSize(iconFontSize);
    const double contentWidth = side + spacing + std::min(available, QFontMetricsF(font).horizontalAdvance(text()));
    const double left = (width() - contentWidth) / 2;
    painter.drawImage(QRectF(left, (height() - side) / 2, side, side),
                      SymbolImage::render(symbolName(item()), side, ink, devicePixelRatioF()));
    painter.setFont(font);
    painter.setPen(ink);
    const QRectF labelRect(left + side + spacing, 0, contentWidth - side - spacing, height());
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, labelRect.width()));
}

}  // namespace quillary::ui
