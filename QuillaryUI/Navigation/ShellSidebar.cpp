#include "QuillaryUI/Navigation/ShellSidebar.hpp"

#include <algorithm>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/SidebarSection.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr int rowHeight = 32;
constexpr int topInset = 14;
constexpr int sideInset = 10;
constexpr int iconSide = 16;
constexpr int labelGap = 10;
constexpr int badgeGap = 8;
constexpr double labelSize = 13;
constexpr double badgeSize = 11;

std::vector<SidebarItem> sidebarRows() {
    std::vector<SidebarItem> rows;
    for (const SidebarSection& section : SidebarSection::all()) {
        rows.insert(rows.end(), section.items.begin(), section.items.end());
    }
    rows.push_back(SidebarItem::help);
    rows.push_back(SidebarItem::settings);
    return rows;
}

}  // namespace

ShellSidebar::ShellSidebar(BadgeFor badgeFor, QWidget* parent)
    : QWidget(parent), badgeFor_(std::move(badgeFor)), rows_(sidebarRows()) {
    setMinimumHeight(int(rows_.size()) * rowHeight + 2 * topInset);
}

void ShellSidebar::setSelected(std::optional<SidebarItem> item) {
    selected_ = item;
    update();
}

void ShellSidebar::refreshBadges() { update(); }

QString ShellSidebar::badgeText(SidebarItem item) const {
    const SidebarBadge badge = badgeFor_ ? badgeFor_(item) : SidebarBadge::none();
    switch (badge.kind) {
    case SidebarBadge::Kind::count: return badge.count > 0 ? QString::number(badge.count) : QString();
    case SidebarBadge::Kind::progress: return QString("%1/%2").arg(badge.done).arg(badge.total);
    case SidebarBadge::Kind::paused: return L("Paused");
    case SidebarBadge::Kind::none: return {};
    }
    return {};
}

double ShellSidebar::contentWidth() const {
    const QFontMetricsF label(ZezudFont::system(labelSize, QFont::Medium));
    const QFontMetricsF badge(ZezudFont::system(badgeSize, QFont::DemiBold));
    double widest = 0;
    for (SidebarItem item : rows_) {
        const QString text = badgeText(item);
        double width = iconSide + labelGap + label.horizontalAdvance(L(labelKey(item)));
        if (!text.isEmpty()) width += badgeGap + badge.horizontalAdvance(text) + 12;
        widest = std::max(widest, width);
    }
    return widest;
}

QRect ShellSidebar::rowRect(SidebarItem item) const {
    const auto found = std::find(rows_.begin(), rows_.end(), item);
    const int index = int(found - rows_.begin());
    const int footRows = 2;
    const int mainRows = int(rows_.size()) - footRows;
    const int y = index < mainRows ? topInset + index * rowHeight
                                   : height() - topInset - (int(rows_.size()) - index) * rowHeight;
    return QRect(sideInset, y, width() - 2 * sideInset, rowHeight);
}

void ShellSidebar::paintRow(QPainter& painter, SidebarItem item, const QRect& rect) const {
    const bool selected = selected_ == item;
    if (selected) {
        QPainterPath pill;
        pill.addRoundedRect(QRectF(rect).adjusted(0, 2, 0, -2), Zezud::Radius::button, Zezud::Radius::button);
        painter.fillPath(pill, QColor(Zezud::accentSoft()));
    }
    const QColor ink = selected ? QColor(Zezud::accent()) : QColor(Zezud::ink());
    const QImage icon = SymbolImage::render(symbolName(item), iconSide, ink, devicePixelRatioF());
    const int iconY = rect.center().y() - iconSide / 2;
    painter.drawImage(QRectF(rect.left() + 8, iconY, iconSide, iconSide), icon);
    painter.setPen(ink);
    painter.setFont(ZezudFont::system(labelSize, selected ? QFont::DemiBold : QFont::Medium));
    const QRect labelRect = rect.adjusted(8 + iconSide + labelGap, 0, -8, 0);
    painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, L(labelKey(item)));
    const QString badge = badgeText(item);
    if (badge.isEmpty()) return;
    painter.setFont(ZezudFont::system(badgeSize, QFont::DemiBold));
    const double badgeWidth = QFontMetricsF(painter.font()).horizontalAdvance(badge) + 12;
    const QRectF badgeRect(rect.right() - 6 - badgeWidth, rect.center().y() - 9, badgeWidth, 18);
    QPainterPath capsule;
    capsule.addRoundedRect(badgeRect, 9, 9);
    painter.fillPath(capsule, QColor(Zezud::controlFill()));
    painter.setPen(QColor(Zezud::ink2()));
    painter.drawText(badgeRect, Qt::AlignCenter, badge);
}

void ShellSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(Zezud::glassSide()));
    painter.fillRect(QRectF(width() - 0.5, 0, 0.5, height()), QColor(Zezud::hair()));
    for (SidebarItem item : rows_) paintRow(painter, item, rowRect(item));
}

void ShellSidebar::mousePressEvent(QMouseEvent* event) {
    for (SidebarItem item : rows_) {
        if (rowRect(item).contains(event->position().toPoint())) {
            emit itemClicked(item);
            return;
        }
    }
}

}  // namespace quillary::ui
