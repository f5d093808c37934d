#include "QuillaryUI/Navigation/ModeIndicator.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/AppModeController.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double horizontalInset = 11;
constexpr double verticalInset = 5;

}  // namespace

ModeIndicator::ModeIndicator(AppModeController& appMode, QWidget* parent) : QAbstractButton(parent), appMode_(appMode) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, &appMode_, &AppModeController::toggle);
    connect(&appMode_, &AppModeController::modeChanged, this, [this] { modeChanged(); });
    modeChanged();
}

bool ModeIndicator::isPower() const { return appMode_.mode() == AppMode::power; }

void ModeIndicator::setShortcutHelp(const QString& help) {
    shortcutHelp_ = help;
    modeChanged();
}

void ModeIndicator::modeChanged() {
    setText(isPower() ? L("Mode: Power") : L("Mode: Background"));
    setFont(ZezudFont::system(12, isPower() ? QFont::DemiBold : QFont::Medium));
    const QString help = isPower() ? L("Power mode — transcription runs at high priority. Click to switch to Background.")
                                   : L("Background mode — transcription runs gently. Click to switch to Power.");
    setToolTip(shortcutHelp_.isEmpty() ? help : help + "\n" + shortcutHelp_);
    setAccessibleName(isPower() ? L("Mode: Power. Double-tap to switch to Background.")
                                : L("Mode: Background. Double-tap to switch to Power."));
    updateGeometry();
    update();
}

QColor ModeIndicator::fillColour() const {
    if (isPower()) return Zezud::red().withOpacity(0.13);
    return hovered_ ? QColor(Zezud::controlFillStrong()) : QColor(Zezud::controlFill());
}

QSize ModeIndicator::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * horizontalInset)),
                 int(std::ceil(metrics.height() + 2 * verticalInset)));
}

void ModeIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Shapes::roundedRect(capsule, capsule.height() / 2);
    painter.fillPath(shape, fillColour());
    painter.setPen(QPen(isPower() ? Zezud::red().withOpacity(0.35) : QColor(Zezud::hair()), 1));
    painter.drawPath(shape);
    painter.setFont(font());
    painter.setPen(isPower() ? QColor(Zezud::red()) : QColor(Zezud::ink2()));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ModeIndicator::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    QAbstractButton::enterEvent(event);
    update();
}

void ModeIndicator::leaveEvent(QEvent* event) {
    hovered_ = false;
    QAbstractButton::leaveEvent(event);
    update();
}

}  // namespace quillary::ui
