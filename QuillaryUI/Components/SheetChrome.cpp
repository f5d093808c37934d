#include "QuillaryUI/Components/SheetChrome.hpp"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "QuillaryUI/Components/ModalOverlay.hpp"
#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/SheetBackButton.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

// A hairline rule, 0.5 points high, in a token colour.
class Rule : public QWidget {
public:
    Rule(DynamicColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, width(), 0.5), QColor(color_));
    }

private:
    DynamicColor color_;
};

}  // namespace

SheetChrome::SheetChrome(Config config, QWidget* content, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader());
    stack->addWidget(new Rule(Zezud::hair(), this));
    stack->addWidget(makeBody(content), 1);
    stack->addWidget(makeFooter());
    applyMaxSize(ModalOverlay::modalMaxSizeFor(this));

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { cancel_->click(); });
    if (!config_.hideConfirm) {
        for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* confirm = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WindowShortcut);
            connect(confirm, &QShortcut::activated, this, [this] { confirm_->click(); });
        }
    }
}

QWidget* SheetChrome::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 18, 20, 14);
    row->setSpacing(8);
    if (config_.onBack) {
        back_ = new SheetBackButton(config_.onBack, header);
        row->addWidget(back_);
    }
    row->addWidget(new TokenLabel(config_.title, ZezudFont::system(16, QFont::Bold), Zezud::ink(), header));
    row->addStretch(1);
    return header;
}

QWidget* SheetChrome::makeBody(QWidget* content) {
    auto* padded = new QWidget(this);
    auto* margins = new QVBoxLayout(padded);
    margins->setContentsMargins(20, 14, 20, 14);
    margins->addWidget(content, 0, config_.scrollableBody ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignHCenter);
    if (!config_.scrollableBody) return padded;
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    scroll_->setWidget(padded);
    return scroll_;
}

QWidget* SheetChrome::makeFooter() {
    auto* footer = new QWidget(this);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Rule(Zezud::hairSoft(), footer));
    auto* row = new QHBoxLayout();
    row->setContentsMargins(20, 10, 20, 18);
    row->addStretch(1);
    cancel_ = new SecondaryButton(config_.cancelLabel, std::nullopt, config_.onCancel, footer);
    row->addWidget(cancel_);
    if (!config_.hideConfirm) {
        confirm_ = new PrimaryButton(config_.confirmLabel, config_.confirmIcon, config_.onConfirm, footer);
        row->addWidget(confirm_);
    }
    column->addLayout(row);
    return footer;
}

void SheetChrome::applyMaxSize(QSizeF maxSize) {
    setFixedWidth(int(std::floor(std::min(config_.width, maxSize.width()))));
    setMaximumHeight(int(std::min<double>(maxSize.height(), QWIDGETSIZE_MAX)));
    if (scroll_) scroll_->setMaximumHeight(int(std::min<double>(maxSize.height(), QWIDGETSIZE_MAX)));
}

void SheetChrome::showEvent(QShowEvent*) {
    QWidget* at = parentWidget();
    while (at && !qobject_cast<ModalOverlay*>(at)) at = at->parentWidget();
    auto* overlay = qobject_cast<ModalOverlay*>(at);
    if (overlay && overlay != overlay_) {
        overlay_ = overlay;
        connect(overlay, &ModalOverlay::modalMaxSizeChanged, this, [this](QSizeF size) { applyMaxSize(size); });
    }
    applyMaxSize(ModalOverlay::modalMaxSizeFor(this));
}

void SheetChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Shapes::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25),
                                                  Zezud::Radius::sheet);
    painter.fillPath(card, QColor(Zezud::sheetBG()));
    Shapes::stroke(painter, card, Zezud::hair(), 0.5);
}

}  // namespace quillary::ui
