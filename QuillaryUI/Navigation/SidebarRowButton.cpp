#include "QuillaryUI/Navigation/SidebarRowButton.hpp"

#include <QPainter>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

SidebarRowButton::SidebarRowButton(SidebarItem item, const std::optional<std::string>& tourAnchor, QWidget* parent)
    : QAbstractButton(parent), item_(item) {
    setFixedHeight(rowHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setText(L(labelKey(item)));
    if (tourAnchor) setProperty("tourAnchor", QString::fromStdString(*tourAnchor));
}

void SidebarRowButton::setSelected(bool isSelected) {
    selected_ = isSelected;
    // The language may have changed since the last refresh.
    setText(L(labelKey(item_)));
    update();
}

void SidebarRowButton::paintFill(QPainter& painter, const QRectF& bounds) const {
    if (selected_) {
        painter.fillPath(Shapes::roundedRect(bounds, 8), QColor(Zezud::accentSoft()));
    } else if (hovered_) {
        painter.fillPath(Shapes::roundedRect(bounds, 8), QColor(Zezud::rowHover()));
    }
}

void SidebarRowButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    QAbstractButton::enterEvent(event);
    update();
}

void SidebarRowButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    QAbstractButton::leaveEvent(event);
    update();
}

}  // namespace quillary::ui
