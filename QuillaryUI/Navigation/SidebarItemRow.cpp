#include "QuillaryUI/Navigation/SidebarItemRow.hpp"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/SidebarBadgeView.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double sideInset = 10;
constexpr double iconBox = 17;
constexpr double iconFontSize = 14;
constexpr double spacing = 10;
constexpr double labelSize = 13.5;

QFont labelFont(bool selected) { return ZezudFont::system(labelSize, selected ? QFont::DemiBold : QFont::Medium); }

}  // namespace

SidebarItemRow::SidebarItemRow(SidebarItem item, QWidget* parent) : SidebarRowButton(item, tourAnchor(item), parent) {
    setAccessibleName(accessibilityLabelText(item, badge_));
}

void SidebarItemRow::setState(bool isSelected, const SidebarBadge& badge, bool showShortcutHints,
                              const std::optional<std::string>& quickNavOrder) {
    badge_ = badge;
    setToolTip(shortcutHint(item(), showShortcutHints, quickNavOrder));
    setAccessibleName(accessibilityLabelText(item(), badge));
    setSelected(isSelected);
}

std::optional<int> SidebarItemRow::quickNavShortcut(SidebarItem item, const std::optional<std::string>& quickNavOrder) {
    const std::vector<std::string> order = ui::quickNavOrder(quickNavOrder);
    const std::size_t considered = std::min<std::size_t>(order.size(), 9);
    for (std::size_t index = 0; index < considered; ++index) {
        if (order[index] == id(item)) return int(index) + 1;
    }
    return std::nullopt;
}

QString SidebarItemRow::shortcutHint(SidebarItem item, bool showShortcutHints,
                                     const std::optional<std::string>& quickNavOrder) {
    if (!showShortcutHints) return {};
    const std::optional<int> number = quickNavShortcut(item, quickNavOrder);
    if (!number) return {};
    return L(labelKey(item)) + " (Ctrl+" + QString::number(*number) + ")";
}

QString SidebarItemRow::accessibilityLabelText(SidebarItem item, const SidebarBadge& badge) {
    const QString label = L(labelKey(item));
    switch (badge.kind) {
    case SidebarBadge::Kind::count: return badge.count >= 1 ? label + ", " + L("%lld unread", {badge.count}) : label;
    case SidebarBadge::Kind::progress: return label + ", " + L("%lld of %lld", {badge.done, badge.total});
    case SidebarBadge::Kind::paused: return label + ", " + L("Paused");
    case SidebarBadge::Kind::none: return label;
    }
    return label;
}

std::optional<std::string> SidebarItemRow::tourAnchor(SidebarItem item) {
    switch (item) {
    case SidebarItem::library: return "sidebar.library";
    case SidebarItem::shows: return "sidebar.shows";
    case SidebarItem::queue: return "sidebar.queue";
    default: return std::nullopt;
    }
}

double SidebarItemRow::naturalWidth(SidebarItem item, const SidebarBadge& badge) {
    const double label = QFontMetricsF(labelFont(true)).horizontalAdvance(L(labelKey(item)));
    return 2 * sideInset + iconBox + spacing + label + SidebarBadgeView::footprint(badge);
}

QSize SidebarItemRow::sizeHint() const { return QSize(int(std::ceil(naturalWidth(item(), badge_))), rowHeight); }

void SidebarItemRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    paintFill(painter, bounds);
    const bool selected = isSelected();
    const double side = SymbolImage::sideForFontSize(iconFontSize);
    const QImage icon = SymbolImage::render(symbolName(item()), std::min(side, iconBox),
                                            selected ? QColor(Zezud::accent()) : QColor(Zezud::ink2()),
                                            devicePixelRatioF());
    const double iconSide = std::min(side, iconBox);
    const QRectF box(sideInset, (height() - iconBox) / 2, iconBox, iconBox);
    painter.drawImage(QRectF(box.center().x() - iconSide / 2, box.center().y() - iconSide / 2, iconSide, iconSide),
                      icon);
    painter.setFont(labelFont(selected));
    painter.setPen(selected ? QColor(Zezud::accent()) : QColor(Zezud::ink()));
    const double labelLeft = box.right() + spacing;
    painter.drawText(QRectF(labelLeft, 0, width() - labelLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    SidebarBadgeView::paint(painter, badge_, bounds.adjusted(0, 0, -sideInset, 0), devicePixelRatioF());
}

}  // namespace quillary::ui
