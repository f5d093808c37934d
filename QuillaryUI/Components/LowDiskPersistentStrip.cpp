#include "QuillaryUI/Components/LowDiskPersistentStrip.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Components/LowDiskFormat.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

LowDiskPersistentStrip::LowDiskPersistentStrip(LowDiskWarningController& controller,
                                               std::function<void()> onOpenSettings,
                                               std::function<void(ErrorBannerAction)> onMacAction, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      headline_(new TokenLabel({}, ZezudFont::system(12, QFont::Medium), Zezud::ink(), this)) {
    setAccessibleName(L("Low disk space warning"));
    headline_->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop);
    // One icon per stage colour; the stage shows one of them.
    hudIcon_ = new SymbolView("externaldrive.badge.exclamationmark", 12, Zezud::amber(), this);
    modalIcon_ = new SymbolView("externaldrive.badge.exclamationmark", 12, Zezud::red(), this);
    hudIcon_->setObjectName("hudIcon");
    modalIcon_->setObjectName("modalIcon");
    row->addWidget(hudIcon_, 0, Qt::AlignTop);
    row->addWidget(modalIcon_, 0, Qt::AlignTop);
    row->addWidget(headline_, 1);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addWidget(new SecondaryButton(L("Manage Storage"), "internaldrive",
                                           [onMacAction] { if (onMacAction) onMacAction(ErrorBannerAction::manageStorage); }, this));
    buttons->addWidget(new SecondaryButton(L("Open Trash"), "trash",
                                           [onMacAction] { if (onMacAction) onMacAction(ErrorBannerAction::openTrash); }, this));
    buttons->addWidget(new SecondaryButton(L("Settings…"), "gearshape",
                                           [onOpenSettings] { if (onOpenSettings) onOpenSettings(); }, this));
    buttons->addStretch();
    column->addLayout(buttons);
    connect(&controller_, &LowDiskWarningController::changed, this, &LowDiskPersistentStrip::refresh);
    refresh();
}

void LowDiskPersistentStrip::refresh() {
    const bool low = controller_.level() != DiskWarning::Level::none;
    setVisible(low);
    if (!low) return;
    headline_->setText(LowDiskFormat::stripHeadline(controller_));
    const bool modal = controller_.level() == DiskWarning::Level::modal;
    modalIcon_->setVisible(modal);
    hudIcon_->setVisible(!modal);
}

void LowDiskPersistentStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 9);
    painter.fillPath(shape, Zezud::amber().withOpacity(0.12));
    Shapes::stroke(painter, shape, Zezud::amber().withOpacity(0.3), 0.5);
}

}  // namespace quillary::ui
