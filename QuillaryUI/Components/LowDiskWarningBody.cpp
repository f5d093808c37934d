#include "QuillaryUI/Components/LowDiskWarningBody.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "QuillaryUI/Components/LowDiskFormat.hpp"
#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

QLabel* wrapping(QLabel* label) {
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

}  // namespace

LowDiskWarningBody::LowDiskWarningBody(LowDiskWarningController& controller, bool isModal,
                                       std::function<void()> onOpenSettings,
                                       std::function<void(ErrorBannerAction)> onMacAction, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      headline_(wrapping(new TokenLabel({}, ZezudFont::system(isModal ? 14 : 12.5, QFont::DemiBold), Zezud::ink(), this))),
      line_(wrapping(new TokenLabel({}, ZezudFont::system(12), Zezud::ink2(), this))),
      note_(wrapping(new TokenLabel({}, ZezudFont::system(11.5), Zezud::amber(), this))),
      buttons_(new QHBoxLayout()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(headline_);
    column->addWidget(line_);
    column->addWidget(note_);
    buttons_->setSpacing(8);
    cleanUp_ = new PrimaryButton(L("Clean up now"), "sparkles", [this] { controller_.cleanUp(); }, this);
    buttons_->addWidget(cleanUp_);
    buttons_->addWidget(new SecondaryButton(L("Manage Storage"), "internaldrive",
                                            [onMacAction] { if (onMacAction) onMacAction(ErrorBannerAction::manageStorage); }, this));
    buttons_->addWidget(new SecondaryButton(L("Open Trash"), "trash",
                                            [onMacAction] { if (onMacAction) onMacAction(ErrorBannerAction::openTrash); }, this));
    buttons_->addWidget(new SecondaryButton(L("Settings…"), "gearshape",
                                            [onOpenSettings] { if (onOpenSettings) onOpenSettings(); }, this));
    buttons_->addStretch();
    column->addLayout(buttons_);
    connect(&controller_, &LowDiskWarningController::changed, this, &LowDiskWarningBody::refresh);
    refresh();
}

void LowDiskWarningBody::refresh() {
    headline_->setText(LowDiskFormat::headline(controller_));
    const auto shortfall = LowDiskFormat::shortfall(controller_);
    if (shortfall) {
        line_->setText(*shortfall);
    } else if (controller_.estimate()) {
        line_->setText(LowDiskFormat::cleanupOffer(*controller_.estimate()));
    }
    line_->setVisible(shortfall || controller_.estimate());
    const auto note = LowDiskFormat::blockerNote(controller_);
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
    // The button is rebuilt because its caption is fixed at creation.
    const QString caption = controller_.isCleaning() ? L("Cleaning up…") : L("Clean up now");
    if (cleanUp_->label() != caption) {
        auto* replacement = new PrimaryButton(caption, "sparkles", [this] { controller_.cleanUp(); }, this);
        delete buttons_->replaceWidget(cleanUp_, replacement);
        cleanUp_->hide();
        cleanUp_->deleteLater();
        cleanUp_ = replacement;
    }
    cleanUp_->setEnabled(!controller_.isCleaning());
    cleanUp_->setVisible(LowDiskFormat::offersCleanUp(controller_));
}

}  // namespace quillary::ui
