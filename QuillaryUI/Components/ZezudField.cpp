#include "QuillaryUI/Components/ZezudField.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

#include "QuillaryUI/Components/FieldBox.hpp"
#include "QuillaryUI/Components/SymbolButton.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

ZezudField::ZezudField(const QString& placeholder, const QString& text, bool selectAllOnFocus, bool showClearButton,
                       std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(text, this)),
      clear_(new SymbolButton("xmark.circle.fill", 12, Zezud::ink3(), this)),
      selectAllOnFocus_(selectAllOnFocus),
      showClearButton_(showClearButton),
      onSubmit_(std::move(onSubmit)) {
    edit_->setPlaceholderText(placeholder);
    edit_->setFrame(false);
    edit_->setFont(ZezudFont::system(13));
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->installEventFilter(this);
    clear_->setAccessibleName(L("Clear text"));
    clear_->setToolTip(L("Clear"));

    auto* row = new QHBoxLayout(this);
    const int m = FieldBox::shadowMargin;
    row->setContentsMargins(m + int(FieldBox::horizontalPadding), m, m + int(FieldBox::horizontalPadding), m);
    row->setSpacing(6);
    row->addWidget(edit_, 1);
    row->addWidget(clear_);
    setFixedHeight(int(FieldBox::height) + 2 * m);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& value) {
        updateClearButton();
        emit textChanged(value);
    });
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (onSubmit_) onSubmit_();
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] { edit_->clear(); });
    connect(&AppearanceSetting::shared(), &AppearanceSetting::changed, this, [this] { applyColors(); });
    applyColors();
    updateClearButton();
}

QString ZezudField::text() const { return edit_->text(); }

void ZezudField::setText(const QString& text) {
    if (edit_->text() != text) edit_->setText(text);
}

QSize ZezudField::sizeHint() const { return {240, int(FieldBox::height) + 2 * FieldBox::shadowMargin}; }

void ZezudField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FieldBox::paint(painter, FieldBox::boxIn(size()));
}

bool ZezudField::eventFilter(QObject* watched, QEvent* event) {
    // After the focus change has settled, so a click's own caret placement
    // does not undo the selection.
    if (watched == edit_ && event->type() == QEvent::FocusIn && selectAllOnFocus_)
        QTimer::singleShot(0, edit_, [edit = edit_] { edit->selectAll(); });
    return QWidget::eventFilter(watched, event);
}

void ZezudField::applyColors() {
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Text, Zezud::ink());
    palette.setColor(QPalette::PlaceholderText, Zezud::ink3());
    palette.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(palette);
}

void ZezudField::updateClearButton() { clear_->setVisible(showClearButton_ && !edit_->text().isEmpty()); }

}  // namespace quillary::ui
