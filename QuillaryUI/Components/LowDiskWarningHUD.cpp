#include "QuillaryUI/Components/LowDiskWarningHUD.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "QuillaryUI/Components/LowDiskWarningBody.hpp"
#include "QuillaryUI/Components/SymbolButton.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {

constexpr int kShadowRoom = 22;  // blur 16, 6 points down

}  // namespace

LowDiskWarningHUD::LowDiskWarningHUD(LowDiskWarningController& controller, std::function<void()> onOpenSettings,
                                     std::function<void(ErrorBannerAction)> onMacAction, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(560 + 2 * kShadowRoom);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kShadowRoom + 14, kShadowRoom + 10, kShadowRoom + 14, kShadowRoom + 10);
    row->setSpacing(8);
    row->addWidget(new SymbolView("externaldrive.badge.exclamationmark", 13, Zezud::amber(), this), 0, Qt::AlignTop);
    row->addWidget(new LowDiskWarningBody(controller, false, std::move(onOpenSettings), std::move(onMacAction), this), 1);
    auto* close = new SymbolButton("xmark", 10, Zezud::ink2(), this);
    close->setAccessibleName(L("Dismiss"));
    connect(close, &QAbstractButton::clicked, &controller, [&controller] { controller.dismiss(); });
    row->addWidget(close, 0, Qt::AlignTop);
}

void LowDiskWarningHUD::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    const QPainterPath shape = Shapes::roundedRect(card, 16);
    Shapes::dropShadow(painter, shape, QColor(0, 0, 0, 77), 16, QPointF(0, 6));
    painter.fillPath(shape, QColor(Zezud::glassStrong()));
    Shapes::stroke(painter, Shapes::roundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 16),
                   QColor(255, 255, 255, 31), 0.5);
}

}  // namespace quillary::ui
