#include "QuillaryUI/Navigation/ShellToolbar.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "QuillaryUI/Components/SymbolButton.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/ModeIndicator.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

ShellToolbar::ShellToolbar(AppModeController& appMode, QWidget* parent)
    : QWidget(parent),
      back_(new SymbolButton("chevron.left", 15, Zezud::ink2(), this)),
      title_(new QLabel(this)),
      mode_(new ModeIndicator(appMode, this)),
      add_(new SymbolButton("plus", 15, Zezud::accent(), this)),
      trailing_(new QHBoxLayout) {
    setFixedHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    back_->setToolTip(L("Back"));
    title_->setFont(ZezudFont::system(15, QFont::Bold));
    title_->setMaximumWidth(maximumTitleWidth);
    add_->setToolTip(L("Add Source"));
    row->addWidget(back_);
    row->addWidget(title_);
    row->addWidget(mode_);
    row->addStretch(1);
    trailing_->setSpacing(8);
    trailing_->addWidget(add_);
    row->addLayout(trailing_);
    connect(back_, &QAbstractButton::clicked, this, &ShellToolbar::backClicked);
    connect(add_, &QAbstractButton::clicked, this, &ShellToolbar::addClicked);
    applyColours();
    setShortcutHints(true);
    connect(&AppearanceSetting::shared(), &AppearanceSetting::changed, this, [this] { applyColours(); });
}

QWidget* ShellToolbar::backButton() const { return back_; }

void ShellToolbar::setBackVisible(bool visible) { back_->setVisible(visible); }

void ShellToolbar::setTitle(const QString& title) {
    title_->setText(QFontMetrics(title_->font()).elidedText(title, Qt::ElideRight, maximumTitleWidth));
}

void ShellToolbar::setScreenActions(const std::function<QWidget*()>& make) {
    // The old actions may hold the button whose click led here, so they go later.
    if (screenActions_) {
        trailing_->removeWidget(screenActions_);
        screenActions_->hide();
        screenActions_->deleteLater();
    }
    screenActions_ = make ? make() : nullptr;
    if (!screenActions_) return;
    trailing_->insertWidget(0, screenActions_, 0, Qt::AlignVCenter);
    screenActions_->show();
}

QString ShellToolbar::title() const { return title_->text(); }

void ShellToolbar::setShortcutHints(bool shown) {
    mode_->setShortcutHelp(shown ? L("Toggle Background / Power Mode (Ctrl+Alt+M)") : QString());
}

void ShellToolbar::applyColours() {
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(Zezud::ink()));
    title_->setPalette(titlePalette);
}

void ShellToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::glass()));
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(Zezud::hair()));
}

}  // namespace quillary::ui
