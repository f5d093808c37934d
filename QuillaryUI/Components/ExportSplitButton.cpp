#include "QuillaryUI/Components/ExportSplitButton.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double rowHeight = 26;
QFont labelFont() { return ZezudFont::system(12, QFont::Medium); }
QFont formatFont() { return ZezudFont::monospaced(12, QFont::DemiBold); }
double symbolSide() { return SymbolImage::sideForFontSize(11); }
double chevronSide() { return SymbolImage::sideForFontSize(8); }

}  // namespace

ExportSplitButton::ExportSplitButton(QString format, std::vector<QString> formats, const QString& actionLabel,
                                     std::string systemImage, bool compact,
                                     std::function<void(const QString&)> onExport, QWidget* parent)
    : QWidget(parent),
      format_(std::move(format)),
      formats_(std::move(formats)),
      actionLabel_(actionLabel),
      systemImage_(std::move(systemImage)),
      compact_(compact),
      onExport_(std::move(onExport)) {
    // The compact form still has a spoken name.
    setAccessibleName(actionLabel_);
    setFixedHeight(int(rowHeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ExportSplitButton::setFormat(const QString& format) {
    format_ = format;
    updateGeometry();
    update();
}

void ExportSplitButton::triggerExport() {
    if (onExport_) onExport_(format_);
}

double ExportSplitButton::actionWidth() const {
    double width = symbolSide();
    if (!compact_) width += 5 + QFontMetricsF(labelFont()).horizontalAdvance(actionLabel_);
    return width + 2 * (compact_ ? 7 : 10);
}

double ExportSplitButton::menuWidth() const {
    return QFontMetricsF(formatFont()).horizontalAdvance(format_.toUpper()) + 3 + chevronSide() + 16;
}

QSize ExportSplitButton::sizeHint() const { return {int(std::ceil(actionWidth() + 0.5 + menuWidth())), int(rowHeight)}; }

QMenu* ExportSplitButton::buildMenu() {
    delete menu_;
    menu_ = new QMenu(this);
    const QIcon check(QPixmap::fromImage(SymbolImage::render("checkmark", 12, Zezud::ink(), devicePixelRatioF())));
    for (const QString& id : formats_) {
        // Compared exactly; shown upper-cased.
        QAction* item = id == format_ ? menu_->addAction(check, id.toUpper()) : menu_->addAction(id.toUpper());
        connect(item, &QAction::triggered, this, [this, id] {
            setFormat(id);
            emit formatChanged(id);
        });
    }
    return menu_;
}

void ExportSplitButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (event->position().x() < actionWidth()) {
        triggerExport();
        return;
    }
    buildMenu()->popup(mapToGlobal(QPoint(int(actionWidth()), int(rowHeight))));
}

void ExportSplitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 7);
    painter.fillPath(shape, QColor(Zezud::controlFill()));
    Shapes::stroke(painter, shape, Zezud::hair(), 0.5);
    painter.setClipPath(shape);
    const QColor ink = Zezud::ink();
    double x = compact_ ? 7 : 10;
    const double side = symbolSide();
    painter.drawImage(QPointF(x, (rowHeight - side) / 2), SymbolImage::render(systemImage_, side, ink, painter.device()->devicePixelRatioF()));
    x += side;
    painter.setPen(ink);
    if (!compact_) {
        painter.setFont(labelFont());
        painter.drawText(QRectF(x + 5, 0, actionWidth(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter, actionLabel_);
    }
    painter.fillRect(QRectF(actionWidth(), (rowHeight - 18) / 2, 0.5, 18), QColor(Zezud::hair()));
    const double menuLeft = actionWidth() + 0.5 + 8;
    painter.setFont(formatFont());
    painter.drawText(QRectF(menuLeft, 0, menuWidth(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter, format_.toUpper());
    const double chevronLeft = menuLeft + QFontMetricsF(formatFont()).horizontalAdvance(format_.toUpper()) + 3;
    painter.drawImage(QPointF(chevronLeft, (rowHeight - chevronSide()) / 2),
                      SymbolImage::render("chevron.down", chevronSide(), ink, painter.device()->devicePixelRatioF()));
}

}  // namespace quillary::ui
