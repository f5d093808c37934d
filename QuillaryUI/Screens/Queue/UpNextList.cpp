#include "QuillaryUI/Screens/Queue/UpNextList.hpp"

#include <algorithm>

#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/QueueActions.hpp"
#include "QuillaryUI/Screens/Queue/UpNextRow.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {
constexpr int rowHeight = 6 + 22 + 6;
}  // namespace

UpNextList::UpNextList(QueueActions& actions, std::vector<QueueItem> items, QWidget* parent)
    : QListWidget(parent), actions_(actions), items_(std::move(items)) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet(QString("QListWidget::item { border-top: 0.5px solid %1; border-bottom: 0.5px solid %1; }")
                      .arg(QColor(Zezud::hairSoft()).name(QColor::HexArgb)));
    for (const QueueItem& item : items_) {
        auto* entry = new QListWidgetItem(this);
        entry->setData(Qt::UserRole, QString::fromStdString(item.id));
        entry->setSizeHint(QSize(0, rowHeight));
        auto* holder = new QWidget;
        auto* row = new UpNextRow(item, holder);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(24, 6, 16, 6);
        layout->addWidget(row);
        setItemWidget(entry, holder);
    }
    setMinimumHeight(shortest);
    setMaximumHeight(tallest);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = indexAt(at);
        if (!index.isValid()) return;
        QMenu* menu = contextMenuFor(index.row());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(viewport()->mapToGlobal(at));
    });
}

std::vector<std::string> UpNextList::movedOrder(const std::vector<std::string>& ids,
                                                const std::set<std::size_t>& sources, std::size_t destination) {
    std::vector<std::string> moved, before, after;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (sources.count(i)) moved.push_back(ids[i]);
        else if (i < destination) before.push_back(ids[i]);
        else after.push_back(ids[i]);
    }
    before.insert(before.end(), moved.begin(), moved.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

QMenu* UpNextList::contextMenuFor(int row) {
    auto* menu = new QMenu(this);
    const std::vector<std::string> guid{items_.at(std::size_t(row)).id};
    connect(menu->addAction(L("Move to bottom")), &QAction::triggered, this, [this, guid] { actions_.addToUpNext(guid); });
    connect(menu->addAction(L("Remove from Up Next")), &QAction::triggered, this,
            [this, guid] { actions_.removeFromUpNext(guid); });
    return menu;
}

QSize UpNextList::sizeHint() const {
    const int rows = int(items_.size()) * rowHeight + 2;
    return {QListWidget::sizeHint().width(), std::clamp(rows, shortest, tallest)};
}

std::size_t UpNextList::destinationAt(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) return items_.size();
    const QRect rect = visualRect(index);
    return std::size_t(index.row()) + (position.y() > rect.center().y() ? 1 : 0);
}

// The list's own rows, whichever widget the platform names as the source.
bool UpNextList::carriesRows(const QDropEvent& event) const {
    const QStringList formats = model()->mimeTypes();
    return !formats.isEmpty() && event.mimeData() && event.mimeData()->hasFormat(formats.first());
}

void UpNextList::dragEnterEvent(QDragEnterEvent* event) {
    QListWidget::dragEnterEvent(event);
    if (!event->isAccepted() && carriesRows(*event)) event->acceptProposedAction();
}

void UpNextList::dragMoveEvent(QDragMoveEvent* event) {
    QListWidget::dragMoveEvent(event);
    if (!event->isAccepted() && carriesRows(*event)) event->acceptProposedAction();
}

void UpNextList::dropEvent(QDropEvent* event) {
    std::set<std::size_t> sources;
    for (const QModelIndex& index : selectionModel()->selectedRows()) sources.insert(std::size_t(index.row()));
    // Nothing moves here: the queue stores the order, and the screen shows it.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (sources.empty()) return;
    std::vector<std::string> ids;
    for (const QueueItem& item : items_) ids.push_back(item.id);
    actions_.reorderUpNext(movedOrder(ids, sources, destinationAt(event->position().toPoint())));
}

}  // namespace quillary::ui
