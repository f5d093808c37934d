#include "Quillary/Updates/UpdateProgressPanel.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Quillary/Updates/ProgressState.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/ShadowPad.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/IndeterminateBar.hpp"
#include "QuillaryUI/Screens/Queue/ProgressBar.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::app {
namespace {

constexpr double cornerRadius = 16;
constexpr int barHeight = 6;
const ui::ShadowPad::Shadow panelShadow{QColor::fromRgbF(0.08f, 0.16f, 0.27f, 0.35f), 24, {0, 8}};

// The glass card the panel's rows sit on.
class Card : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath card = ui::Shapes::roundedRect(QRectF(rect()), cornerRadius);
        painter.fillPath(card, QColor(ui::Zezud::windowBG()));
        painter.fillPath(card, QColor(ui::Zezud::glassStrong()));
        ui::Shapes::stroke(painter,
                           ui::Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius),
                           QColor(ui::Zezud::hair()), 0.5);
    }
};

}  // namespace

UpdateProgressPanel::UpdateProgressPanel(ProgressState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      title_(new ui::TokenLabel(QString(), ui::ZezudFont::system(13, QFont::DemiBold), ui::Zezud::ink())) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* card = new Card;
    card->setFixedWidth(cardWidth);
    column_ = new QVBoxLayout(card);
    column_->setContentsMargins(18, 18, 18, 18);
    column_->setSpacing(12);
    column_->addWidget(title_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ui::ShadowPad(card, margin, cornerRadius, panelShadow));
    connect(&state_, &ProgressState::changed, this, &UpdateProgressPanel::sync);
    sync();
}

void UpdateProgressPanel::sync() {
    title_->setText(QString::fromStdString(state_.title()));
    delete bar_;
    if (state_.progress()) {
        bar_ = new ui::ProgressBar(*state_.progress());
    } else {
        bar_ = new ui::IndeterminateBar;
    }
    bar_->setFixedHeight(barHeight);
    column_->insertWidget(1, bar_);
    const bool cancellable = state_.canCancel() && state_.onCancel();
    if (cancellable && cancelRow_ == nullptr) {
        cancelRow_ = new QWidget;
        auto* row = new QHBoxLayout(cancelRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        cancel_ = new ui::SecondaryButton(ui::L("Cancel"), std::nullopt, [this] {
            if (state_.canCancel() && state_.onCancel()) state_.onCancel()();
        });
        row->addWidget(cancel_);
        column_->addWidget(cancelRow_);
    } else if (!cancellable && cancelRow_ != nullptr) {
        // Later: the row's button may be the one whose click got us here.
        cancelRow_->hide();
        cancelRow_->deleteLater();
        cancelRow_ = nullptr;
        cancel_ = nullptr;
    }
    adjustSize();
}

}  // namespace quillary::app
