#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "QuillaryUI/Navigation/SidebarBadge.hpp"
#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace quillary::ui {

// The sidebar column: the main section's rows, then Help and Settings at
// the foot, each with its symbol, label and badge. Drawn from the tokens.
class ShellSidebar : public QWidget {
    Q_OBJECT
public:
    using BadgeFor = std::function<SidebarBadge(SidebarItem)>;

    ShellSidebar(BadgeFor badgeFor, QWidget* parent = nullptr);

    void setSelected(std::optional<SidebarItem> item);
    // Repaints after a badge input changed.
    void refreshBadges();
    // The width the widest row needs, without the column's own padding.
    double contentWidth() const;
    const std::vector<SidebarItem>& rows() const { return rows_; }
    QRect rowRect(SidebarItem item) const;

signals:
    void itemClicked(quillary::ui::SidebarItem item);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString badgeText(SidebarItem item) const;
    void paintRow(QPainter& painter, SidebarItem item, const QRect& rect) const;

    BadgeFor badgeFor_;
    std::optional<SidebarItem> selected_;
    std::vector<SidebarItem> rows_;
};

}  // namespace quillary::ui
