#pragma once

#include <optional>

#include <QWidget>

#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace quillary::ui {

class DetailArea;
class ShellSidebar;

// The window's chrome for pictures, without the live shell: the real
// sidebar, 240 points wide, beside the detail area of the given tab. It
// opens no store and reads nothing of the user's data, so a picture never
// creates or touches the data folder; the badges stay empty. Clicks change
// nothing: the tab given stays shown.
class SnapshotShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 240;

    explicit SnapshotShell(SidebarItem selectedItem, QWidget* parent = nullptr);

    std::optional<SidebarItem> selectedItem() const { return selectedItem_; }
    ShellSidebar* sidebar() const { return sidebar_; }
    QWidget* detailScreen() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<SidebarItem> selectedItem_;
    ShellSidebar* sidebar_;
    DetailArea* detail_;
};

}  // namespace quillary::ui
