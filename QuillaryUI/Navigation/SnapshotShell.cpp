#include "QuillaryUI/Navigation/SnapshotShell.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "QuillaryUI/Navigation/DetailArea.hpp"
#include "QuillaryUI/Navigation/ShellSidebar.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

SnapshotShell::SnapshotShell(SidebarItem selectedItem, QWidget* parent)
    : QWidget(parent),
      selectedItem_(selectedItem),
      sidebar_(new ShellSidebar([](SidebarItem) { return SidebarBadge::none(); }, {}, this)),
      detail_(new DetailArea(DetailArea::placeholderScreens(), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_->setFixedWidth(sidebarWidth);
    sidebar_->setSelected(selectedItem_);
    sidebar_->setShowShortcutHints(true);
    row->addWidget(sidebar_);
    row->addWidget(detail_, 1);
    detail_->show(selectedItem_, 0);
}

QWidget* SnapshotShell::detailScreen() const { return detail_->screen(); }

void SnapshotShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::windowBG()));
}

}  // namespace quillary::ui
