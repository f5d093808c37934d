#include "QuillaryUI/Navigation/ErrorBanner.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Components/SymbolButton.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

const DynamicColor& tintOf(ErrorBannerContent::Style style) {
    return style == ErrorBannerContent::Style::success ? Zezud::green() : Zezud::red();
}

// A label on a soft tinted rectangle; the whole rectangle takes the click.
class TintedButton : public QAbstractButton {
public:
    TintedButton(const QString& text, DynamicColor tint, QWidget* parent) : QAbstractButton(parent), tint_(std::move(tint)) {
        setText(text);
        setFont(ZezudFont::system(12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 24)), int(std::ceil(metrics.height() + 12)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 9);
        painter.fillPath(shape, tint_.withOpacity(0.14));
        painter.setPen(QPen(tint_.withOpacity(0.35), 0.5));
        painter.drawPath(shape);
        painter.setPen(QColor(tint_));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    DynamicColor tint_;
};

QLabel* textLabel(const std::string& text, const QFont& font, const DynamicColor& colour, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    label->setPalette(palette);
    return label;
}

}  // namespace

ErrorBanner::ErrorBanner(ErrorBannerContent content, std::function<void()> onDismiss,
                         std::function<void(ErrorBannerAction)> onAction, QWidget* parent)
    : QWidget(parent),
      content_(std::move(content)),
      onDismiss_(std::move(onDismiss)),
      onAction_(std::move(onAction)),
      close_(new SymbolButton("xmark", 10, Zezud::ink2(), this)) {
    const DynamicColor& tint = tintOf(content_.style);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    row->addWidget(new SymbolView(iconSymbol(), 13, tint, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(textLabel(content_.title, ZezudFont::system(12.5, QFont::DemiBold), Zezud::ink(), this));
    QLabel* detail = textLabel(content_.detail, ZezudFont::system(12), Zezud::ink2(), this);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    for (const std::optional<ErrorBannerAction>& action : {content_.action, content_.secondaryAction}) {
        if (!action) continue;
        auto* button = new TintedButton(label(*action), tint, this);
        connect(button, &QAbstractButton::clicked, this, [this, chosen = *action] { actionTapped(chosen); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        actionButtons_.push_back(button);
    }
    connect(close_, &QAbstractButton::clicked, this, [this] { if (onDismiss_) onDismiss_(); });
    row->addWidget(close_, 0, Qt::AlignVCenter);
}

std::string ErrorBanner::iconSymbol() const {
    return content_.style == ErrorBannerContent::Style::success ? "checkmark.circle.fill"
                                                                : "exclamationmark.triangle.fill";
}

void ErrorBanner::actionTapped(ErrorBannerAction action) {
    Log::info("AppShell", "ErrorBanner: action tapped", {{"action", std::string(rawValue(action))}});
    if (onDismiss_) onDismiss_();
    if (onAction_) onAction_(action);
}

void ErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 16);
    painter.fillPath(shape, QColor(Zezud::glassStrong()));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 0.5));
    painter.drawPath(shape);
}

}  // namespace quillary::ui
