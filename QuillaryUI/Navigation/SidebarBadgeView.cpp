#include "QuillaryUI/Navigation/SidebarBadgeView.hpp"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui::SidebarBadgeView {
namespace {

constexpr double minimumSide = 18;
constexpr double sidePadding = 6;
constexpr double leadingSpace = 8;

QFont font(const SidebarBadge& badge) {
    return badge.kind == SidebarBadge::Kind::progress ? ZezudFont::monospacedDigits(10.5, QFont::DemiBold)
                                                      : ZezudFont::monospacedDigits(11, QFont::Bold);
}

}  // namespace

QString text(const SidebarBadge& badge) {
    switch (badge.kind) {
    case SidebarBadge::Kind::count: return badge.count >= 1 ? QString::number(badge.count) : QString();
    case SidebarBadge::Kind::progress: return QString("%1/%2").arg(badge.done).arg(badge.total);
    case SidebarBadge::Kind::paused:
    case SidebarBadge::Kind::none: return {};
    }
    return {};
}

bool isVisible(const SidebarBadge& badge) {
    return badge.kind == SidebarBadge::Kind::paused || !text(badge).isEmpty();
}

QSizeF size(const SidebarBadge& badge) {
    if (!isVisible(badge)) return {};
    if (badge.kind == SidebarBadge::Kind::paused) return {minimumSide, minimumSide};
    const QFontMetricsF metrics(font(badge));
    const double width = std::max(minimumSide, metrics.horizontalAdvance(text(badge)) + 2 * sidePadding);
    return {width, std::max(minimumSide, metrics.height())};
}

double footprint(const SidebarBadge& badge) { return isVisible(badge) ? leadingSpace + size(badge).width() : 0; }

void paint(QPainter& painter, const SidebarBadge& badge, const QRectF& rect, double devicePixelRatio) {
    if (!isVisible(badge)) return;
    const QSizeF pill = size(badge);
    const QRectF capsule(rect.right() - pill.width(), rect.center().y() - pill.height() / 2, pill.width(),
                         pill.height());
    const bool paused = badge.kind == SidebarBadge::Kind::paused;
    painter.fillPath(Shapes::roundedRect(capsule, pill.height() / 2), QColor(paused ? Zezud::ink3() : Zezud::accent()));
    if (paused) {
        const double side = SymbolImage::sideForFontSize(9);
        const QImage mark = SymbolImage::render("pause.fill", side, Qt::white, devicePixelRatio);
        painter.drawImage(QRectF(capsule.center().x() - side / 2, capsule.center().y() - side / 2, side, side), mark);
        return;
    }
    painter.setFont(font(badge));
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter, text(badge));
}

}  // namespace quillary::ui::SidebarBadgeView
