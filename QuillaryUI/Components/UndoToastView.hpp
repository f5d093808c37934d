#pragma once

#include <functional>

#include <QVariantAnimation>
#include <QWidget>

#include "QuillaryUI/Components/UndoToast.hpp"

namespace quillary::ui {

class TextButton;

// The toast: a floating capsule with a countdown ring that fills over the
// undo window, the message on one line, and an "Undo" button. A new toast
// is a new view, so its ring starts from empty.
class UndoToastView : public QWidget {
    Q_OBJECT
public:
    UndoToastView(UndoToast toast, double windowSeconds, std::function<void()> onUndo, QWidget* parent = nullptr);

    const UndoToast& toast() const { return toast_; }
    TextButton* undoButton() const { return undo_; }
    double progress() const { return progress_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRectF capsuleRect() const;

    UndoToast toast_;
    double windowSeconds_;
    double progress_ = 0;
    TextButton* undo_;
    QVariantAnimation fill_;
};

}  // namespace quillary::ui
