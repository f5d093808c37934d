#pragma once

#include <QAbstractButton>

#include "QuillaryUI/Theme/DynamicColor.hpp"

namespace quillary::ui {

// A caption that clicks, with no bezel; its whole rectangle is the target.
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    TextButton(const QString& text, const QFont& font, DynamicColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DynamicColor color_;
};

}  // namespace quillary::ui
