#include "QuillaryUI/Navigation/ChromeExtensionHintBar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "QuillaryUI/Components/SymbolButton.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Components/TextButton.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Support/Workspace.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr const char* productWebsite = "https://quillary.app";

}  // namespace

ChromeExtensionHintBar::ChromeExtensionHintBar(std::function<void()> onDismiss, const Workspace& workspace,
                                               QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(8);
    row->addStretch(0);
    row->addWidget(new SymbolView("puzzlepiece.fill", 12, Zezud::ink2(), this));
    auto* tip = new QLabel(L("Tip: with the Quillary Chrome extension you can send a YouTube video here with one "
                             "click, straight from your browser."),
                           this);
    tip->setFont(ZezudFont::system(12));
    tip->setMinimumWidth(0);
    QPalette palette = tip->palette();
    palette.setColor(QPalette::WindowText, QColor(Zezud::ink2()));
    tip->setPalette(palette);
    row->addWidget(tip, 1);
    const QUrl link = learnMoreURL();
    if (link.isValid()) {
        learnMore_ = new TextButton(L("Learn more"), ZezudFont::system(12, QFont::Medium), Zezud::accent(), this);
        connect(learnMore_, &QAbstractButton::clicked, this, [link, open = workspace.openURL] { open(link); });
        row->addWidget(learnMore_);
    }
    row->addSpacing(8);
    close_ = new SymbolButton("xmark", 11, Zezud::ink3(), this);
    close_->setToolTip(L("Dismiss"));
    connect(close_, &QAbstractButton::clicked, this, [onDismiss] { if (onDismiss) onDismiss(); });
    row->addWidget(close_);
}

QUrl ChromeExtensionHintBar::learnMoreURL() {
    QUrl url(productWebsite);
    url.setPath("/youtube-transcription");
    url.setFragment("chrome-extension");
    return url;
}

void ChromeExtensionHintBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::glass()));
    painter.fillRect(QRectF(0, 0, width(), 0.5), QColor(Zezud::hair()));
}

}  // namespace quillary::ui
