#include "QuillaryUI/Screens/Queue/UpNextRow.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "QuillaryUI/Screens/Queue/QueueRowParts.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

UpNextRow::UpNextRow(QueueItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(QueueRowParts::showBlock(item_, {20, 5}, 170, this));
    row->addWidget(QueueRowParts::oneLine(QString::fromStdString(item_.episodeTitle), 12.5, QFont::Normal,
                                          Zezud::ink(), this),
                   1);
}

}  // namespace quillary::ui
