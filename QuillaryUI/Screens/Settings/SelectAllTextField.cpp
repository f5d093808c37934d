#include "QuillaryUI/Screens/Settings/SelectAllTextField.hpp"

#include <QTimer>

#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

SelectAllTextField::SelectAllTextField(QString text, std::function<QString()> editingText,
                                       std::function<void(QString)> onCommit, QWidget* parent)
    : QLineEdit(text, parent), editingText_(std::move(editingText)), onCommit_(std::move(onCommit)) {
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(ZezudFont::monospacedDigits(12.5));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Zezud::ink2());
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    connect(this, &QLineEdit::returnPressed, this, [this] { endEditing(); });
}

void SelectAllTextField::showValueText(const QString& text) {
    if (isEditing_) return;
    if (this->text() != text) setText(text);
}

void SelectAllTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    isEditing_ = true;
    setText(editingText_());
    // After the click that focused the field has placed its caret.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
    });
}

void SelectAllTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    endEditing();
}

void SelectAllTextField::endEditing() {
    if (!isEditing_) return;
    isEditing_ = false;
    onCommit_(text());
}

}  // namespace quillary::ui
