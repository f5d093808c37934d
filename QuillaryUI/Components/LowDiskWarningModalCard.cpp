#include "QuillaryUI/Components/LowDiskWarningModalCard.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Components/LowDiskWarningBody.hpp"
#include "QuillaryUI/Components/SymbolButton.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

LowDiskWarningModalCard::LowDiskWarningModalCard(LowDiskWarningController& controller,
                                                 std::function<void()> onOpenSettings,
                                                 std::function<void(ErrorBannerAction)> onMacAction, QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(new SymbolView("externaldrive.badge.exclamationmark", 15, Zezud::red(), this));
    header->addWidget(new TokenLabel(L("Almost out of disk space"), ZezudFont::system(15, QFont::DemiBold), Zezud::ink(), this));
    header->addStretch();
    auto* close = new SymbolButton("xmark", 11, Zezud::ink2(), this);
    close->setAccessibleName(L("Dismiss"));
    connect(close, &QAbstractButton::clicked, &controller, [&controller] { controller.dismiss(); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(new LowDiskWarningBody(controller, true, std::move(onOpenSettings), std::move(onMacAction), this));
}

void LowDiskWarningModalCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::windowBG()));
    painter.fillRect(rect(), QColor(Zezud::glassStrong()));
}

}  // namespace quillary::ui
