#include "QuillaryUI/Screens/Queue/QueueActivityIndicator.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Components/SpinnerView.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

using Kind = QueueStatusSummary::Kind;
constexpr double markSide = 13;
constexpr double gap = 5;
QFont detailFont() { return ZezudFont::monospacedDigits(11, QFont::Medium); }

}  // namespace

QueueActivityIndicator::QueueActivityIndicator(QueueController& controller, std::function<void()> onTap,
                                               QWidget* parent)
    : QueueActivityIndicator(std::move(onTap), parent) {
    auto follow = [this, &controller] {
        setSummary(QueueStatusSummary::derive(controller.runState(), controller.items(), controller.completedInRun()));
    };
    connect(&controller, &QueueController::assigned, this, follow);
    follow();
}

QueueActivityIndicator::QueueActivityIndicator(std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), spinner_(new SpinnerView(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    spinner_->setGeometry(8, 3, int(markSide), int(markSide));
    if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    setSummary({});
}

void QueueActivityIndicator::setSummary(const QueueStatusSummary& summary) {
    summary_ = summary;
    setVisible(summary_.isVisibleGlobally());
    spinner_->setVisible(summary_.isActive());
    setToolTip(summary_.localizedHeadline());
    setAccessibleName(summary_.localizedHeadline());
    updateGeometry();
    update();
}

std::optional<QString> QueueActivityIndicator::detailText(const QueueStatusSummary& summary) {
    switch (summary.kind) {
        case Kind::downloading:
        case Kind::transcribing: {
            const QString word = L(summary.kind == Kind::downloading ? "Downloading" : "Transcribing");
            if (summary.totalCount >= 2) return word + " " + summary.runPosition();
            if (summary.percent) return word + " " + QString::number(*summary.percent) + " %";
            return word;
        }
        case Kind::diarizing: {
            const QString word = L("Identifying speakers …");
            return summary.percent ? word + " " + QString::number(*summary.percent) + " %" : word;
        }
        case Kind::paused: return L("Paused");
        default: return std::nullopt;
    }
}

QSize QueueActivityIndicator::sizeHint() const {
    double width = 8 + markSide + 8;
    if (const auto detail = detailText(summary_)) width += gap + QFontMetricsF(detailFont()).horizontalAdvance(*detail);
    return {int(std::ceil(width)), int(markSide + 6)};
}

void QueueActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::capsule(QRectF(rect())), QColor(Zezud::accentSoft()));
    const QColor ink = summary_.isActive() ? QColor(Zezud::accent()) : QColor(Zezud::ink2());
    if (!summary_.isActive()) {
        const double side = SymbolImage::sideForFontSize(10);
        painter.drawImage(QPointF(8 + (markSide - side) / 2, (height() - side) / 2),
                          SymbolImage::render("pause.fill", side, ink, devicePixelRatioF()));
    }
    if (const auto detail = detailText(summary_)) {
        painter.setFont(detailFont());
        painter.setPen(ink);
        painter.drawText(QRectF(8 + markSide + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, *detail);
    }
}

}  // namespace quillary::ui
