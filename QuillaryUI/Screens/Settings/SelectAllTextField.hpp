#pragma once

#include <functional>

#include <QLineEdit>

namespace quillary::ui {

// The number field's text box: shows the formatted value while not being
// edited; when editing begins it swaps in the bare number and selects all
// of it, and when editing ends it hands the typed text to `onCommit`.
// While editing, new values from outside never replace the typed text.
class SelectAllTextField : public QLineEdit {
    Q_OBJECT
public:
    SelectAllTextField(QString text, std::function<QString()> editingText, std::function<void(QString)> onCommit,
                       QWidget* parent = nullptr);

    // The display text for the bound value, as the owner updates it.
    void showValueText(const QString& text);
    bool isEditing() const { return isEditing_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void endEditing();

    std::function<QString()> editingText_;
    std::function<void(QString)> onCommit_;
    bool isEditing_ = false;
};

}  // namespace quillary::ui
