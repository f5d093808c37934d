#include "QuillaryUI/Screens/Queue/QueueSectionHeader.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

QueueSectionHeader::QueueSectionHeader(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 6);
    row->addWidget(new TokenLabel(title_, ZezudFont::system(11, QFont::DemiBold), Zezud::ink3(), this), 1);
}

void QueueSectionHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(16, height() - 0.5, width() - 32, 0.5), QColor(Zezud::hair()));
}

}  // namespace quillary::ui
