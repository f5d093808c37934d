#include "QuillaryUI/Components/EmptyStateView.hpp"

#include "QuillaryUI/Components/PaneShell.hpp"
#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

EmptyStateView::EmptyStateView(std::string icon, const QString& title, const QString& message,
                               std::optional<CallToAction> cta, bool animated, QWidget* parent)
    : QScrollArea(parent), hasCallToAction_(cta.has_value()), animated_(animated) {
    QVBoxLayout* stack = PaneShell::install(*this);
    // The thin weight of the design reads as the symbols' own stroke here.
    auto* symbol = new SymbolView(std::move(icon), 40,
                                  animated ? Zezud::accent() : Zezud::ink3(), widget());
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    stack->addSpacing(4);
    stack->addWidget(new TokenLabel(title, ZezudFont::system(16, QFont::DemiBold), Zezud::ink(), widget()), 0,
                     Qt::AlignHCenter);
    auto* body = new TokenLabel(message, ZezudFont::system(13), Zezud::ink2(), widget());
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    stack->addWidget(body, 0, Qt::AlignHCenter);
    if (cta) {
        stack->addSpacing(4);
        stack->addWidget(new PrimaryButton(cta->label, "plus", cta->action, widget()), 0, Qt::AlignHCenter);
    }
    if (!animated) return;
    symbol->setScaleAndOpacity(0.94, 0.55 * 0.8);
    pulse_.setStartValue(0.0);
    pulse_.setEndValue(1.0);
    pulse_.setDuration(1200);
    pulse_.setEasingCurve(QEasingCurve::InOutSine);
    connect(&pulse_, &QVariantAnimation::valueChanged, symbol, [symbol](const QVariant& value) {
        const double t = value.toDouble();
        symbol->setScaleAndOpacity(0.94 + 0.12 * t, (0.55 + 0.45 * t) * 0.8);
    });
    // Swings back and forth for as long as it runs.
    connect(&pulse_, &QVariantAnimation::finished, this, [this] {
        pulse_.setDirection(pulse_.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                              : QAbstractAnimation::Forward);
        pulse_.start();
    });
}

void EmptyStateView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (animated_ && pulse_.state() != QAbstractAnimation::Running) pulse_.start();
}

}  // namespace quillary::ui
