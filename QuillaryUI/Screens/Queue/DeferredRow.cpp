#include "QuillaryUI/Screens/Queue/DeferredRow.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/QueueRowParts.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

DeferredRow::DeferredRow(QueueItem item, bool isSelected, Actions actions, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), isSelected_(isSelected), actions_(std::move(actions)) {
    setAccessibleName(QString::fromStdString(item_.showTitle + " — " + item_.episodeTitle));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(29, 7, 16, 7);
    row->setSpacing(16);
    row->addWidget(QueueRowParts::showBlock(item_, {20, 5}, 170, this));
    row->addWidget(QueueRowParts::oneLine(QString::fromStdString(item_.episodeTitle), 12.5, QFont::Normal,
                                          Zezud::ink(), this),
                   1);
    row->addWidget(new SecondaryButton(L("Up Next"), std::nullopt, actions_.onAddToUpNext, this));
    row->addWidget(new SecondaryButton(L("Reschedule"), std::nullopt, actions_.onReinstate, this));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = contextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(at));
    });
}

QColor DeferredRow::background() const {
    if (isSelected_) return Zezud::accentSoft();
    if (isHovered_) return Zezud::accent().withOpacity(0.035);
    return Qt::transparent;
}

QMenu* DeferredRow::contextMenu() {
    auto* menu = new QMenu(this);
    connect(menu->addAction(L("Reschedule")), &QAction::triggered, this, [this] { actions_.onReinstate(); });
    connect(menu->addAction(L("Add to Up Next")), &QAction::triggered, this, [this] { actions_.onAddToUpNext(); });
    menu->addSeparator();
    connect(menu->addAction(L("Remove permanently…")), &QAction::triggered, this, [this] { actions_.onFinalRemove(); });
    return menu;
}

void DeferredRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background());
}

void DeferredRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) actions_.onToggleSelect();
    QWidget::mouseReleaseEvent(event);
}

void DeferredRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    isHovered_ = true;
    update();
}

void DeferredRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    isHovered_ = false;
    update();
}

}  // namespace quillary::ui
