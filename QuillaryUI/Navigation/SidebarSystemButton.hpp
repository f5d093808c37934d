#pragma once

#include <QAbstractButton>

#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace quillary::ui {

// Settings or Help at the foot of the sidebar: a full-width button 30
// points high, outlined in the accent while its tab is shown. No badge.
class SidebarSystemButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int buttonHeight = 30;

    SidebarSystemButton(SidebarItem item, QWidget* parent = nullptr);

    SidebarItem item() const { return item_; }
    void setState(bool isSelected, bool showShortcutHints);
    bool isSelected() const { return selected_; }
    bool isHovered() const { return hovered_; }

    // "Settings (Ctrl+,)" and "Help (F1)" while hints are on, else empty.
    static QString shortcutHint(SidebarItem item, bool showShortcutHints);
    // The width the button's content needs in the selected weight.
    static double naturalWidth(SidebarItem item);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SidebarItem item_;
    bool selected_ = false;
    bool hovered_ = false;
};

}  // namespace quillary::ui
