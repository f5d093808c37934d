#pragma once

#include "QuillaryUI/Navigation/SidebarRowButton.hpp"

namespace quillary::ui {

// Settings or Help at the foot of the sidebar: a full-width button 30
// points high, outlined in the accent while its tab is shown. No badge.
class SidebarSystemButton : public SidebarRowButton {
    Q_OBJECT
public:
    SidebarSystemButton(SidebarItem item, QWidget* parent = nullptr);

    void setState(bool isSelected, bool showShortcutHints);

    // "Settings (Ctrl+,)" and "Help (F1)" while hints are on, else empty.
    static QString shortcutHint(SidebarItem item, bool showShortcutHints);
    // The width the button's content needs in the selected weight.
    static double naturalWidth(SidebarItem item);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace quillary::ui
