#include "QuillaryUI/Navigation/SnapshotShell.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "QuillaryUI/Navigation/DetailArea.hpp"
#include "QuillaryUI/Navigation/ShellSidebar.hpp"
#include "QuillaryUI/Screens/Queue/QueueView.hpp"
#include "QuillaryUI/Screens/Queue/QueueViewModel.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

SnapshotShell::SnapshotShell(SidebarItem selectedItem, QWidget* parent)
    : QWidget(parent),
      selectedItem_(selectedItem),
      queueModel_(QueueViewModel::sample()),
      sidebar_(new ShellSidebar([](SidebarItem) { return SidebarBadge::none(); }, {}, this)),
      detail_(new DetailArea([this](SidebarItem item) { return makeScreen(item); }, this)) {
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

// The queue screen refers to the model, so the screens go first.
SnapshotShell::~SnapshotShell() { delete detail_; }

QWidget* SnapshotShell::makeScreen(SidebarItem item) {
    if (item == SidebarItem::queue) return new QueueView(*queueModel_);
    return DetailArea::placeholderScreens()(item);
}

QWidget* SnapshotShell::detailScreen() const { return detail_->screen(); }

void SnapshotShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::windowBG()));
}

}  // namespace quillary::ui
