#pragma once

#include <optional>
#include <string>

#include <QAbstractButton>

#include "QuillaryUI/Navigation/SidebarItem.hpp"

class QPainter;

namespace quillary::ui {

// What the sidebar's tab rows and its Settings and Help buttons share: a
// button for one tab, 30 points high, that follows the pointer and draws
// the selection or hover fill behind its content. It only reports clicks.
class SidebarRowButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int rowHeight = 30;

    SidebarItem item() const { return item_; }
    bool isSelected() const { return selected_; }
    bool isHovered() const { return hovered_; }

protected:
    // `tourAnchor` is the name under which the guided tour finds the row.
    SidebarRowButton(SidebarItem item, const std::optional<std::string>& tourAnchor, QWidget* parent);

    void setSelected(bool isSelected);
    // The soft accent while selected, the hover tint while hovered, else nothing.
    void paintFill(QPainter& painter, const QRectF& bounds) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SidebarItem item_;
    bool selected_ = false;
    bool hovered_ = false;
};

}  // namespace quillary::ui
