#include "QuillaryUI/Navigation/GlobalTrademarkFooter.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double fontSize = 10;
constexpr double sideInset = 16;

}  // namespace

GlobalTrademarkFooter::GlobalTrademarkFooter(QWidget* parent) : QWidget(parent) {
    setFixedHeight(int(std::ceil(QFontMetricsF(ZezudFont::system(fontSize)).height())) + 10 + 1);
    setToolTip(notice());
}

QString GlobalTrademarkFooter::notice() {
    return L("YouTube and Instagram are trademarks of their respective owners. Podcast, show and creator names belong "
             "to their owners. quillary is independent and not affiliated with or endorsed by them.");
}

void GlobalTrademarkFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::windowBG()));
    painter.fillRect(QRectF(0, 0, width(), 0.5), QColor(Zezud::hair()));
    QFont font = ZezudFont::system(fontSize);
    const double available = width() - 2 * sideInset;
    const double natural = QFontMetricsF(font).horizontalAdvance(notice());
    // One line: it may shrink to three quarters before it is cut.
    if (natural > available && available > 0) font.setPointSizeF(font.pointSizeF() * std::max(0.75, available / natural));
    painter.setFont(font);
    painter.setPen(QColor(Zezud::ink3()));
    const QRectF line(sideInset, 0.5, available, height() - 0.5);
    painter.drawText(line, Qt::AlignCenter, QFontMetricsF(font).elidedText(notice(), Qt::ElideRight, available));
}

}  // namespace quillary::ui
