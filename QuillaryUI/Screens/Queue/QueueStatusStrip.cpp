#include "QuillaryUI/Screens/Queue/QueueStatusStrip.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SpinnerView.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

using Kind = QueueStatusSummary::Kind;

QString percentSuffix(int percent) { return QString::number(percent) + " %"; }

}  // namespace

QueueStatusStrip::QueueStatusStrip(QueueStatusSummary summary, std::function<void()> onStart,
                                   std::function<void()> onResume, QWidget* parent)
    : QWidget(parent), summary_(std::move(summary)) {
    setAccessibleName(summary_.localizedHeadline());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(leadingMark());
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->addWidget(
        new TokenLabel(summary_.localizedHeadline(), ZezudFont::system(12.5, QFont::DemiBold), Zezud::ink(), this));
    if (const auto text = subtitle(summary_))
        lines->addWidget(new TokenLabel(*text, ZezudFont::system(11), Zezud::ink2(), this));
    row->addLayout(lines);
    row->addSpacing(8);
    row->addStretch(1);
    if (QWidget* part = trailing(onStart, onResume)) row->addWidget(part);
}

std::optional<QString> QueueStatusStrip::subtitle(const QueueStatusSummary& summary) {
    if (summary.kind != Kind::downloading && summary.kind != Kind::transcribing) return std::nullopt;
    const auto& title = summary.currentTitle;
    const auto& percent = summary.percent;
    if (title && percent) return QString::fromStdString(*title) + " · " + percentSuffix(*percent);
    if (title) return QString::fromStdString(*title);
    if (percent) return percentSuffix(*percent);
    return std::nullopt;
}

std::optional<QString> QueueStatusStrip::runProgressChip(const QueueStatusSummary& summary) {
    const bool working =
        summary.kind == Kind::downloading || summary.kind == Kind::transcribing || summary.kind == Kind::diarizing;
    if (!working || summary.totalCount <= 0) return std::nullopt;
    return L("%lld/%lld", {std::min(summary.doneCount + 1, summary.totalCount), summary.totalCount});
}

std::optional<int> QueueStatusStrip::pendingChip(const QueueStatusSummary& summary) {
    if (summary.kind != Kind::idle && summary.kind != Kind::paused) return std::nullopt;
    if (summary.pendingCount < 1) return std::nullopt;
    return summary.pendingCount;
}

bool QueueStatusStrip::isTinted(Kind kind) { return kind != Kind::idle && kind != Kind::paused; }

QWidget* QueueStatusStrip::leadingMark() {
    if (isTinted(summary_.kind)) {
        auto* spinner = new SpinnerView(this);
        spinner->setFixedSize(16, 16);
        return spinner;
    }
    const char* symbol = summary_.kind == Kind::paused ? "pause.circle.fill" : "stop.circle.fill";
    return new SymbolView(symbol, 15, Zezud::ink3(), this);
}

QWidget* QueueStatusStrip::trailing(const std::function<void()>& onStart, const std::function<void()>& onResume) {
    if (const auto chip = runProgressChip(summary_))
        return new TokenLabel(*chip, ZezudFont::monospacedDigits(11, QFont::Medium), Zezud::ink2(), this);
    if (summary_.kind != Kind::idle && summary_.kind != Kind::paused) return nullptr;
    auto* part = new QWidget(this);
    auto* stack = new QHBoxLayout(part);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    if (const auto pending = pendingChip(summary_)) {
        auto* chip = new QHBoxLayout;
        chip->setSpacing(4);
        chip->addWidget(new SymbolView("tray.full", 10, Zezud::ink2(), part));
        chip->addWidget(
            new TokenLabel(L("%lld", {*pending}), ZezudFont::monospacedDigits(11, QFont::Medium), Zezud::ink2(), part));
        stack->addLayout(chip);
    }
    const bool paused = summary_.kind == Kind::paused;
    auto action = paused ? onResume : onStart;
    stack->addWidget(new PrimaryButton(L(paused ? "Resume" : "Start"), "play.fill", [action] { if (action) action(); },
                                       part));
    return part;
}

void QueueStatusStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 13);
    painter.fillPath(shape, isTinted(summary_.kind) ? QColor(Zezud::accentSoft()) : QColor(Zezud::paneFillStrong()));
    Shapes::stroke(painter, shape, Zezud::hair(), 0.5);
}

}  // namespace quillary::ui
