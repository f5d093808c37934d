#pragma once

#include <memory>
#include <optional>

#include <QWidget>

#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace quillary::ui {

class DetailArea;
class QueueViewModel;
class ShellSidebar;

// The window's chrome for pictures, without the live shell: the real
// sidebar, 240 points wide, beside the detail area of the given tab. It
// opens no store and reads nothing of the user's data, so a picture never
// creates or touches the data folder; the badges stay empty. The Queue tab
// shows the queue screen over its sample model. Clicks change nothing: the
// tab given stays shown.
class SnapshotShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 240;

    explicit SnapshotShell(SidebarItem selectedItem, QWidget* parent = nullptr);
    ~SnapshotShell() override;

    std::optional<SidebarItem> selectedItem() const { return selectedItem_; }
    ShellSidebar* sidebar() const { return sidebar_; }
    QWidget* detailScreen() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* makeScreen(SidebarItem item);

    std::optional<SidebarItem> selectedItem_;
    std::unique_ptr<QueueViewModel> queueModel_;
    ShellSidebar* sidebar_;
    DetailArea* detail_;
};

}  // namespace quillary::ui
