#include "QuillaryUI/Screens/Queue/QueueColumnHeader.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

TokenLabel* heading(const char* key, QWidget* parent) {
    return new TokenLabel(L(key), ZezudFont::system(11, QFont::DemiBold), Zezud::ink3(), parent);
}

}  // namespace

QueueColumnHeader::QueueColumnHeader(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(0);
    TokenLabel* show = heading("Show", this);
    show->setFixedWidth(160);
    row->addWidget(show);
    row->addWidget(heading("Title", this), 1);
    TokenLabel* status = heading("Status", this);
    status->setFixedWidth(230);
    row->addWidget(status);
    TokenLabel* eta = heading("ETA", this);
    eta->setFixedWidth(72);
    eta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(eta);
}

void QueueColumnHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::columnHeader()));
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(Zezud::hair()));
}

}  // namespace quillary::ui
