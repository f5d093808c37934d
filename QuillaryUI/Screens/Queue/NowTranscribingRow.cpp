#include "QuillaryUI/Screens/Queue/NowTranscribingRow.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "QuillaryUI/Components/ShowAvatar.hpp"
#include "QuillaryUI/Components/StatusPill.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/IndeterminateBar.hpp"
#include "QuillaryUI/Screens/Queue/ProgressBar.hpp"
#include "QuillaryUI/Screens/Queue/QueueRowParts.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

NowTranscribingRow::NowTranscribingRow(QueueItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    row->addWidget(new ShowAvatar(item_.artworkUrl, item_.initials, item_.avatarColors, {22, 6, 9}, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(QueueRowParts::oneLine(QString::fromStdString(item_.showTitle), 12.5, QFont::Medium,
                                             Zezud::ink(), this));
    titles->addWidget(QueueRowParts::oneLine(QString::fromStdString(item_.episodeTitle), 11.5, QFont::Normal,
                                             Zezud::ink2(), this));
    row->addLayout(titles, 1);
    row->addWidget(phaseArea());
    row->addWidget(new StatusPill(item_.status, this));
}

QWidget* NowTranscribingRow::phaseArea() {
    auto* area = new QWidget(this);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (item_.isModelLoading) {
        row->addWidget(QueueRowParts::fixedText(L("Loading model (first time only) …"), 10.5, Zezud::ink3(), false, area));
        auto* bar = new IndeterminateBar(area);
        bar->setFixedSize(84, 3);
        row->addWidget(bar);
        return area;
    }
    if (item_.isDiarizing)
        row->addWidget(QueueRowParts::fixedText(L("Identifying speakers …"), 10.5, Zezud::ink3(), false, area));
    else if (item_.stepLabel)
        row->addWidget(QueueRowParts::fixedText(QueueRowParts::stepText(*item_.stepLabel), 10.5, Zezud::ink3(), true,
                                                area));
    if (item_.progress) {
        auto* bar = new ProgressBar(*item_.progress, area);
        bar->setFixedSize(84, 3);
        row->addWidget(bar);
        row->addWidget(QueueRowParts::fixedText(QueueRowParts::percentText(*item_.progress), 10.5, Zezud::ink2(), true,
                                                area));
    }
    return area;
}

}  // namespace quillary::ui
