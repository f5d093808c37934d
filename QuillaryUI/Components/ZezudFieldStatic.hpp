#pragma once

#include <QWidget>

namespace quillary::ui {

// The field's picture with fixed content, for galleries and snapshots:
// the placeholder in the faintest ink when the text is empty, else the text.
class ZezudFieldStatic : public QWidget {
    Q_OBJECT
public:
    ZezudFieldStatic(const QString& placeholder, const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QString placeholder_;
};

}  // namespace quillary::ui
