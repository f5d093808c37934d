#include "QuillaryUI/Screens/Queue/QueueRow.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Components/StatusPill.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/ProgressBar.hpp"
#include "QuillaryUI/Screens/Queue/QueueRowParts.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

QueueRow::QueueRow(QueueItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
    setAccessibleName(LText("%@ — %@, %@", {QString::fromStdString(item_.showTitle),
                                            QString::fromStdString(item_.episodeTitle),
                                            QString::fromUtf8(rawValue(item_.status))}));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 11, 16, 11);
    row->setSpacing(0);
    row->addWidget(QueueRowParts::showBlock(item_, {22, 6}, 160, this));
    row->addWidget(QueueRowParts::oneLine(QString::fromStdString(item_.episodeTitle), 12.5, QFont::Normal,
                                          Zezud::ink(), this),
                   1);
    row->addWidget(statusBlock());
    auto* eta = new TokenLabel(QString::fromStdString(item_.eta), ZezudFont::monospacedDigits(12), Zezud::ink2(), this);
    eta->setFixedWidth(72);
    eta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(eta);
}

QWidget* QueueRow::statusBlock() {
    auto* block = new QWidget(this);
    block->setFixedWidth(230);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(new StatusPill(item_.status, block));
    if (item_.stepLabel)
        line->addWidget(QueueRowParts::fixedText(QueueRowParts::stepText(*item_.stepLabel), 10.5, Zezud::ink3(), true,
                                                 block));
    if (item_.progress)
        line->addWidget(QueueRowParts::fixedText(QueueRowParts::percentText(*item_.progress), 10.5, Zezud::ink2(),
                                                 true, block));
    line->addStretch(1);
    stack->addLayout(line);
    if (item_.progress) {
        auto* bar = new ProgressBar(*item_.progress, block);
        bar->setFixedSize(180, 3);
        stack->addWidget(bar);
    }
    return block;
}

void QueueRow::paintEvent(QPaintEvent*) {
    if (!isHovered_) return;
    QPainter painter(this);
    painter.fillRect(rect(), Zezud::accent().withOpacity(0.035));
}

void QueueRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    isHovered_ = true;
    update();
}

void QueueRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    isHovered_ = false;
    update();
}

}  // namespace quillary::ui
