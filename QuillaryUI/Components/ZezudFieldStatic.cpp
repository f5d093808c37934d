#include "QuillaryUI/Components/ZezudFieldStatic.hpp"

#include <QPainter>

#include "QuillaryUI/Components/FieldBox.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

ZezudFieldStatic::ZezudFieldStatic(const QString& placeholder, const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), placeholder_(placeholder) {
    setFixedHeight(int(FieldBox::height) + 2 * FieldBox::shadowMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ZezudFieldStatic::sizeHint() const { return {240, int(FieldBox::height) + 2 * FieldBox::shadowMargin}; }

void ZezudFieldStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = FieldBox::boxIn(size());
    FieldBox::paint(painter, box);
    painter.setFont(ZezudFont::system(13));
    painter.setPen(text_.isEmpty() ? QColor(Zezud::ink3()) : QColor(Zezud::ink()));
    painter.drawText(box.adjusted(FieldBox::horizontalPadding, 0, -FieldBox::horizontalPadding, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, text_.isEmpty() ? placeholder_ : text_);
}

}  // namespace quillary::ui
