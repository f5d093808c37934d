#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "QuillaryUI/Navigation/SidebarBadge.hpp"
#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace quillary::ui {

class SidebarItemRow;
class SidebarSystemButton;

// The sidebar column: the wordmark, the main section's tab rows with their
// badges, and at the foot the Settings and Help buttons over a closing
// divider. It shows the selection it is given and reports every click,
// also on the tab already shown; it never selects by itself.
class ShellSidebar : public QWidget {
    Q_OBJECT
public:
    using BadgeFor = std::function<SidebarBadge(SidebarItem)>;
    // The stored text of "quillary.quickNavOrder", read at every refresh.
    using QuickNavOrder = std::function<std::optional<std::string>()>;

    ShellSidebar(BadgeFor badgeFor, QuickNavOrder quickNavOrder = {}, QWidget* parent = nullptr);

    void setSelected(std::optional<SidebarItem> item);
    void setShowShortcutHints(bool shown);
    // Reads the badges and the stored shortcut order again.
    void refreshBadges();
    // The width the content needs without the column's padding (the probe).
    double contentWidth() const;
    // The tab rows, top to bottom, then the system buttons.
    std::vector<SidebarItem> rows() const;
    QRect rowRect(SidebarItem item) const;
    QWidget* rowWidget(SidebarItem item) const;

signals:
    void itemClicked(quillary::ui::SidebarItem item);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BadgeFor badgeFor_;
    QuickNavOrder quickNavOrder_;
    std::optional<SidebarItem> selected_;
    bool showShortcutHints_ = true;
    std::vector<SidebarItemRow*> tabRows_;
    std::vector<SidebarSystemButton*> systemButtons_;
};

}  // namespace quillary::ui
