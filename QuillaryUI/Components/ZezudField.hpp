#pragma once

#include <functional>

#include <QLineEdit>
#include <QWidget>

namespace quillary::ui {

class SymbolButton;

// The shared single-line input: a rounded, lightly filled box with a
// hairline edge, an optional clear button, optional select-all on focus and
// a submit action on Return. The text belongs to the caller: `setText`
// writes it in, `textChanged` reports every change the field makes.
class ZezudField : public QWidget {
    Q_OBJECT
public:
    ZezudField(const QString& placeholder, const QString& text, bool selectAllOnFocus, bool showClearButton,
               std::function<void()> onSubmit = {}, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return edit_; }
    SymbolButton* clearButton() const { return clear_; }
    QSize sizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColors();
    void updateClearButton();

    QLineEdit* edit_;
    SymbolButton* clear_;
    bool selectAllOnFocus_;
    bool showClearButton_;
    std::function<void()> onSubmit_;
};

}  // namespace quillary::ui
