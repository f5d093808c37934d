#pragma once

#include <optional>
#include <string>

#include "QuillaryUI/Navigation/SidebarBadge.hpp"
#include "QuillaryUI/Navigation/SidebarRowButton.hpp"

namespace quillary::ui {

// One tab row of the sidebar: icon, label and badge, 30 points high, with
// the selection and hover fills, the quick-navigation shortcut as its
// tooltip, a tour anchor for the rows the tour points at, and a spoken
// label that names the badge.
class SidebarItemRow : public SidebarRowButton {
    Q_OBJECT
public:
    SidebarItemRow(SidebarItem item, QWidget* parent = nullptr);

    // `quickNavOrder` is the stored text of "quillary.quickNavOrder", if any.
    void setState(bool isSelected, const SidebarBadge& badge, bool showShortcutHints,
                  const std::optional<std::string>& quickNavOrder);
    const SidebarBadge& badge() const { return badge_; }

    // 1 to 9: the item's place among the first nine of the stored order.
    static std::optional<int> quickNavShortcut(SidebarItem item, const std::optional<std::string>& quickNavOrder);
    static QString shortcutHint(SidebarItem item, bool showShortcutHints,
                                const std::optional<std::string>& quickNavOrder);
    static QString accessibilityLabelText(SidebarItem item, const SidebarBadge& badge);
    // The name under which the guided tour finds the row, for the rows it visits.
    static std::optional<std::string> tourAnchor(SidebarItem item);
    // The width the row's content needs in the selected weight.
    static double naturalWidth(SidebarItem item, const SidebarBadge& badge);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SidebarBadge badge_;
};

}  // namespace quillary::ui
