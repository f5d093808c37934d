#include "QuillaryUI/Updates/UpdateAvailableSheet.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Components/TextButton.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr double hairline = 0.5;

void connectAction(QAbstractButton* button, std::function<void()> action) {
    if (!action) return;
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
}

// A symbol nudged down to sit on the first line of the text beside it.
QWidget* lowered(QWidget* symbol, int by) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, by, 0, 0);
    column->setSpacing(0);
    column->addWidget(symbol);
    column->addStretch(1);
    return holder;
}

}  // namespace

UpdateAvailableSheet::UpdateAvailableSheet(std::string version, std::vector<std::string> highlights,
                                           std::function<void()> onInstallNow, std::function<void()> onRemindLater,
                                           std::function<void()> onSkip, QWidget* parent)
    : QWidget(parent), version_(std::move(version)), highlights_(std::move(highlights)) {
    setFixedWidth(cardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = makeHeader();
    column->addWidget(header_);
    if (!highlights_.empty()) {
        highlightList_ = makeHighlights();
        column->addWidget(highlightList_);
    }
    column->addWidget(makeButtons(std::move(onInstallNow), std::move(onRemindLater), std::move(onSkip)));
    setFocusPolicy(Qt::StrongFocus);
}

void UpdateAvailableSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        install_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* UpdateAvailableSheet::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 18, 20, 14);
    row->setSpacing(8);
    row->addWidget(new SymbolView("arrow.down.circle.fill", 15, Zezud::accent()));
    row->addWidget(new TokenLabel(L("Update available"), ZezudFont::system(16, QFont::Bold), Zezud::ink()));
    row->addWidget(new TokenLabel("v" + QString::fromStdString(version_),
                                  ZezudFont::monospacedDigits(13, QFont::DemiBold), Zezud::ink3()));
    row->addStretch(1);
    return header;
}

QWidget* UpdateAvailableSheet::makeHighlights() {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    for (const std::string& highlight : highlights_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(lowered(new SymbolView("sparkle", 11, Zezud::accent()), 2), 0, Qt::AlignTop);
        auto* text = new TokenLabel(QString::fromStdString(highlight), ZezudFont::system(13), Zezud::ink2());
        text->setWordWrap(true);
        row->addWidget(text, 1, Qt::AlignTop);
        column->addLayout(row);
    }
    return list;
}

QWidget* UpdateAvailableSheet::makeButtons(std::function<void()> onInstallNow, std::function<void()> onRemindLater,
                                           std::function<void()> onSkip) {
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(20, 10, 20, 18);
    skip_ = new TextButton(L("Skip this version"), ZezudFont::system(12.5, QFont::Medium), Zezud::ink3());
    remindLater_ = new SecondaryButton(L("Remind me later"));
    install_ = new PrimaryButton(L("Install now"));
    connectAction(skip_, std::move(onSkip));
    connectAction(remindLater_, std::move(onRemindLater));
    connectAction(install_, std::move(onInstallNow));
    row->addWidget(skip_);
    row->addStretch(1);
    row->addWidget(remindLater_);
    row->addWidget(install_);
    return buttons;
}

void UpdateAvailableSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Shapes::roundedRect(QRectF(rect()), cornerRadius);
    painter.setClipPath(card);
    painter.fillPath(card, QColor(Zezud::windowBG()));
    painter.fillPath(card, QColor(Zezud::glassStrong()));
    const double headerBottom = header_->geometry().bottom() + 1;
    painter.fillRect(QRectF(0, headerBottom - hairline, cardWidth, hairline), QColor(Zezud::hair()));
    if (highlightList_ != nullptr) {
        const double listBottom = highlightList_->geometry().bottom() + 1;
        painter.fillRect(QRectF(0, listBottom - hairline, cardWidth, hairline), QColor(Zezud::hairSoft()));
    }
    painter.setClipping(false);
    Shapes::stroke(painter, Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius),
                   QColor(Zezud::hair()), hairline);
}

}  // namespace quillary::ui
