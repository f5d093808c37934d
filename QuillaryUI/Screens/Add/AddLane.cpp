#include "QuillaryUI/Screens/Add/AddLane.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Add/AddZone.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr int padding = 8;
constexpr int spacing = 5;
constexpr double radius = 11;
constexpr double tileSide = 24;
constexpr double tileRadius = 7;

}  // namespace

AddLane::AddLane(std::string icon, QColor tint, const QString& title, const QString& subtitle, bool isPrimary,
                 std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
    // An assistive tool tells the lanes' "Choose…" buttons apart by their lane.
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(new SymbolTile(std::move(icon), tint, tileSide, tileRadius, this));
    column->addWidget(new TokenLabel(title, ZezudFont::system(12, QFont::DemiBold), Zezud::ink(), this));
    auto* explanation = new TokenLabel(subtitle, ZezudFont::system(10.5), Zezud::ink3(), this);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    QWidget* button = isPrimary ? static_cast<QWidget*>(new PrimaryButton(L("Choose…"), std::nullopt, std::move(action), this))
                                : new SecondaryButton(L("Choose…"), std::nullopt, std::move(action), this);
    column->addWidget(button, 0, Qt::AlignLeft);
    column->addStretch(1);
}

void AddLane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), radius);
    painter.fillPath(card, hovered_ ? QColor(Zezud::controlFillStrong()) : QColor(Zezud::controlFill()));
    Shapes::stroke(painter, card, QColor(Zezud::hair()), 0.5);
}

void AddLane::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void AddLane::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

}  // namespace quillary::ui
